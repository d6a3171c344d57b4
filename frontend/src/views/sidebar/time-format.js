// Clock, date and relative-time texts of the sidebar, for "zh-CN" and "en-US".
// Pure: the moment and the locale come in as arguments.

const CHINESE_WEEKDAYS = ['星期日', '星期一', '星期二', '星期三', '星期四', '星期五', '星期六'];

// Halves go toward positive infinity (-1.5 → -1), as the relative times need.
export function roundHalfUp(value) {
  return Math.floor(value + 0.5) || 0;
}

function isChinese(locale) {
  return String(locale || '').toLowerCase().startsWith('zh');
}

export function formatClockTime(date, locale) {
  try {
    return new Intl.DateTimeFormat(locale, { hour: '2-digit', minute: '2-digit' }).format(date);
  } catch (err) {
    return date.toLocaleTimeString();
  }
}

export function formatSidebarDate(date, locale) {
  if (isChinese(locale)) {
    return (date.getMonth() + 1) + '月' + date.getDate() + '日 ' + CHINESE_WEEKDAYS[date.getDay()];
  }
  try {
    return new Intl.DateTimeFormat(locale, { month: 'short', day: 'numeric', weekday: 'short' }).format(date);
  } catch (err) {
    return date.toLocaleDateString();
  }
}

function positiveSeconds(value) {
  return typeof value === 'number' && Number.isFinite(value) && value > 0;
}

// The "updated" time of a snapshot: hour and minute, "--" when unknown.
export function formatUpdatedTime(unixSeconds, locale) {
  if (!positiveSeconds(unixSeconds)) return '--';
  return formatClockTime(new Date(unixSeconds * 1000), locale);
}

// "1 minute ago", "yesterday", "3 天前": the largest unit that fits.
export function formatRelativeTime(unixSeconds, nowMs, locale) {
  if (!positiveSeconds(unixSeconds)) return '';
  const delta = roundHalfUp(unixSeconds - nowMs / 1000);
  const size = Math.abs(delta);
  let value;
  let unit;
  if (size >= 86400) {
    value = roundHalfUp(delta / 86400);
    unit = 'day';
  } else if (size >= 3600) {
    value = roundHalfUp(delta / 3600);
    unit = 'hour';
  } else if (size >= 60) {
    value = roundHalfUp(delta / 60);
    unit = 'minute';
  } else {
    value = delta;
    unit = 'second';
  }
  try {
    return new Intl.RelativeTimeFormat(locale, { numeric: 'auto' }).format(value, unit);
  } catch (err) {
    return formatClockTime(new Date(unixSeconds * 1000), locale);
  }
}
