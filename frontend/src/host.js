// The only user of window.calventaHost, the bridge the shell injects before
// any page script runs: call(method, ...args) → Promise, has(method),
// on(event, fn), and platform, a string naming the desktop the shell runs on
// ("linux"; the Windows shell says "windows"). The page never guesses the
// platform from the user agent. A missing host (the page opened on its own)
// turns every call into a rejection instead of an exception.

function getHost() {
  const host = window.calventaHost;
  return host && typeof host === 'object' ? host : null;
}

export function hostPlatform() {
  const host = getHost();
  return host && typeof host.platform === 'string' ? host.platform : '';
}

export function hasBinding(method) {
  const host = getHost();
  if (!host || typeof host.has !== 'function') return false;
  try {
    return Boolean(host.has(method));
  } catch (err) {
    return false;
  }
}

export function callHost(method, ...args) {
  const host = getHost();
  if (!host || typeof host.call !== 'function') {
    return Promise.reject(new Error('calventa host bridge is not available'));
  }
  try {
    return Promise.resolve(host.call(method, ...args));
  } catch (err) {
    return Promise.reject(err);
  }
}

export function subscribeHost(eventName, handler) {
  const host = getHost();
  if (!host || typeof host.on !== 'function') {
    console.error('calventa host bridge is not available; cannot subscribe to', eventName);
    return;
  }
  host.on(eventName, handler);
}

export function errorText(err) {
  if (err && typeof err === 'object' && typeof err.message === 'string' && err.message) return err.message;
  return err == null ? '' : String(err);
}
