// The sidebar's clock and date, in the active locale.
import { activeLocale } from '../../i18n/index.js';
import { byId } from '../../dom.js';

const CHINESE_WEEKDAYS = ['星期日', '星期一', '星期二', '星期三', '星期四', '星期五', '星期六'];

export function updateSidebarClock() {
  const now = new Date();
  const sidebarClock = byId('sidebarClock');
  const sidebarDate = byId('sidebarDate');
  if (sidebarClock) {
    let clock;
    try {
      clock = new Intl.DateTimeFormat(activeLocale, { hour: '2-digit', minute: '2-digit' }).format(now);
    } catch (err) {
      clock = now.toLocaleTimeString();
    }
    sidebarClock.textContent = clock;
  }
  if (sidebarDate) {
    let date;
    if (activeLocale.toLowerCase().startsWith('zh')) {
      date = (now.getMonth() + 1) + '月' + now.getDate() + '日 ' + CHINESE_WEEKDAYS[now.getDay()];
    } else {
      try {
        date = new Intl.DateTimeFormat(activeLocale, { month: 'short', day: 'numeric', weekday: 'short' }).format(now);
      } catch (err) {
        date = now.toLocaleDateString();
      }
    }
    sidebarDate.textContent = date;
  }
}
