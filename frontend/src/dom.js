// Element helpers. Views build their elements with el(): it only ever sets
// text and attributes, never markup, so nothing from a state (file names,
// news titles) can become markup.

export const byId = (id) => document.getElementById(id);

// el('button', { class: 'tab-button', type: 'button', 'aria-pressed': 'false' }, 'text', child)
// Attributes with null, undefined or false values are left out; true sets "".
export function el(tag, attributes, ...children) {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {})) {
    if (value == null || value === false) continue;
    element.setAttribute(name, value === true ? '' : String(value));
  }
  for (const child of children.flat()) {
    if (child == null || child === false) continue;
    element.appendChild(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return element;
}

// An equal text is left alone: replacing it would make the engine lay the
// element out again on every state.
export function setText(element, text) {
  if (!element) return;
  const value = text == null ? '' : String(text);
  if (element.textContent !== value) element.textContent = value;
}
