// Plain words for a failed weather or news refresh. The host's error texts
// name URLs and library causes: right for the log, not for the card. Pure.

// Checked in order; the first kind whose pattern matches wins.
const KINDS = [
  ['notFound', /no (weather )?location matched|location is empty/i],
  ['offline', /could not resolve|couldn't resolve|resolve host|failed to connect|couldn't connect|could not connect|connection refused|network is unreachable|timeout was reached|timed out|operation too slow|transfer did not finish|connection reset|ssl|tls|certificate|proxy/i],
  ['service', /unexpected status|decode .*response|at offset|no root element|entity declarations|feed unavailable/i]
];

// 'notFound', 'offline', 'service' or 'unknown' for an error text.
export function failureKind(errorText) {
  const textOf = typeof errorText === 'string' ? errorText : '';
  if (!textOf.trim()) return 'unknown';
  for (const [kind, pattern] of KINDS) if (pattern.test(textOf)) return kind;
  return 'unknown';
}

// The sentence a card shows for a failure of subject ('weather' or 'news').
export function failureText(subject, errorText, t) {
  return t(`sidebar.failure.${subject}.${failureKind(errorText)}`);
}
