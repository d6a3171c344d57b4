(function () {
  'use strict';

  // ---------------------------------------------------------------------------
  // Dictionaries. Both locales carry the same keys; only "search.hint" holds
  // markup, and it is our own text, never something from outside.
  // ---------------------------------------------------------------------------

  const I18N_DICTIONARIES = {
    'zh-CN': {
      'common.confirm': '确定',
      'common.cancel': '取消',
      'common.ok': '知道了',
      'common.delete': '删除',

      'orb.aria': '悬浮展开，按住移动',

      'sidebar.title': '应用',
      'sidebar.organize': '一键整理',
      'sidebar.createFolder': '新建应用文件夹',
      'sidebar.appAndFolderCount': '{apps} 个应用 · {folders} 个文件夹',
      'sidebar.matchedEntries': '{count} 个匹配入口',
      'sidebar.openSettings': '打开设置',
      'sidebar.weatherChangeCity': '切换城市',
      'sidebar.weatherRange': '最高 / 最低',
      'sidebar.weatherFeelsLike': '体感',
      'sidebar.weatherWind': '风速',
      'sidebar.weatherRainChance': '降水概率',
      'sidebar.weatherLoading': '正在更新天气',
      'sidebar.weatherUpdated': '更新于 {time}',
      'sidebar.weatherUnavailable': '天气暂时不可用',
      'sidebar.refresh': '刷新',
      'sidebar.newsEyebrow': '新闻简报',
      'sidebar.newsTitle': '今日要闻',
      'sidebar.newsLoading': '正在更新新闻',
      'sidebar.newsEmpty': '当前订阅还没有可显示的内容。',
      'sidebar.newsUpdated': '更新于 {time}',
      'sidebar.newsCategoryTop': '头条',
      'sidebar.newsCategoryWorld': '国际',
      'sidebar.newsCategoryBusiness': '商业',
      'sidebar.newsCategoryTechnology': '科技',
      'sidebar.newsCategoryAI': 'AI',
      'sidebar.newsCategoryStartups': '创业',
      'sidebar.changeCityTitle': '切换天气城市',
      'sidebar.changeCityBody': '输入城市名称，Calventa 会重新拉取天气。',
      'sidebar.changeCityPlaceholder': '例如 Shanghai 或 Tokyo',
      'sidebar.changeCityErrorTitle': '天气城市不可用',

      'weather.condition.clear': '晴',
      'weather.condition.mainlyClear': '大部分晴朗',
      'weather.condition.partlyCloudy': '局部多云',
      'weather.condition.overcast': '阴',
      'weather.condition.fog': '雾',
      'weather.condition.rimeFog': '冻雾',
      'weather.condition.lightDrizzle': '小毛毛雨',
      'weather.condition.moderateDrizzle': '中毛毛雨',
      'weather.condition.denseDrizzle': '强毛毛雨',
      'weather.condition.lightFreezingDrizzle': '小冻毛毛雨',
      'weather.condition.denseFreezingDrizzle': '强冻毛毛雨',
      'weather.condition.slightRain': '小雨',
      'weather.condition.moderateRain': '中雨',
      'weather.condition.heavyRain': '大雨',
      'weather.condition.lightFreezingRain': '小冻雨',
      'weather.condition.heavyFreezingRain': '强冻雨',
      'weather.condition.slightSnow': '小雪',
      'weather.condition.moderateSnow': '中雪',
      'weather.condition.heavySnow': '大雪',
      'weather.condition.snowGrains': '粒雪',
      'weather.condition.slightRainShowers': '小阵雨',
      'weather.condition.moderateRainShowers': '中阵雨',
      'weather.condition.violentRainShowers': '强阵雨',
      'weather.condition.slightSnowShowers': '小阵雪',
      'weather.condition.heavySnowShowers': '强阵雪',
      'weather.condition.thunderstorm': '雷暴',
      'weather.condition.thunderstormHail': '雷暴伴冰雹',
      'weather.condition.thunderstormHeavyHail': '强雷暴伴冰雹',
      'weather.condition.unknown': '天气更新中',

      'panel.scrollTop': '回到顶部',

      'tab.application': '应用程序',
      'tab.folder': '文件夹',
      'tab.document': '文本/Office',
      'tab.archive': '压缩包',
      'tab.image': '图片',
      'tab.other': '其他',

      'source.userDesktop': '个人桌面',
      'source.publicDesktop': '公共桌面',
      'source.taskbar': '任务栏固定',
      'source.startMenu': '开始屏幕固定',

      'search.aria': '搜索桌面项目',
      'search.close': '关闭搜索',
      'search.clear': '清空搜索',
      'search.placeholder': '搜索文件名、路径、应用或应用文件夹',
      'search.hint': '按 <kbd>Esc</kbd> 关闭',
      'search.empty': '未找到匹配的项目',

      'modal.close': '关闭对话框',

      'folder.untitled': '未命名应用文件夹',
      'folder.newName': '新建文件夹',
      'folder.dialogDissolve': '解散文件夹',
      'folder.empty': '这个应用文件夹还是空的，把左侧的应用图标拖进来即可加入。',

      'dialog.deleteItem.title': '删除项目',
      'dialog.deleteItem.body': '确定要删除「{label}」吗？\n会移到 Windows 回收站，需要时可以从那里还原。',
      'dialog.deleteItem.confirm': '移到回收站',
      'dialog.deleteFailed.title': '删除失败',
      'dialog.createFolder.title': '新建应用文件夹',
      'dialog.createFolder.body': '为新文件夹起一个名字。',
      'dialog.createFolder.placeholder': '文件夹名称',
      'dialog.createFolder.defaultName': '我的应用',
      'dialog.renameFolder.title': '重命名应用文件夹',
      'dialog.renameFolder.body': '输入新的应用文件夹名称。',
      'dialog.duplicateName.title': '名称已存在',
      'dialog.duplicateName.body': '已经有同名应用文件夹了，换一个名字试试。',
      'dialog.dissolveFolder.title': '解散应用文件夹',
      'dialog.dissolveFolder.body': '确定解散「{name}」吗？\n解散后里面的应用会回到左侧应用列表，文件本身不会被删除。',
      'dialog.dissolveFolder.confirm': '解散文件夹',
      'dialog.organize.title': '一键整理',
      'dialog.organize.empty': '暂无可整理的应用。',
      'dialog.organize.noNew': '没有需要整理的新应用。\n{detail}',
      'dialog.organize.noNewDetailUnmatched': '当前 {count} 个未归类应用没有匹配到内置类别规则。',
      'dialog.organize.noNewDetailAllInFolder': '所有应用都已经在文件夹里了。',
      'dialog.organize.confirmBody': '将把以下应用归入文件夹：\n{summary}\n\n已经在文件夹里的应用不会被移动，未识别的应用保持独立。是否继续？',
      'dialog.organize.confirmAction': '开始整理',
      'dialog.organize.doneTitle': '整理完成',
      'dialog.organize.doneBody': '已整理 {moved} 个应用到 {groups} 个分类文件夹（新建 {created} 个）{skipped}。',
      'dialog.organize.skippedSuffix': '，{count} 个未识别应用保持独立',
      'dialog.organize.failed': '整理失败',

      'category.browser': '浏览器',
      'category.aiTools': 'AI 工具',
      'category.cloudStorage': '网盘',
      'category.communication': '通讯社交',
      'category.office': '办公',
      'category.developer': '开发工具',
      'category.designCreate': '设计创作',
      'category.media': '媒体视频',
      'category.music': '音乐',
      'category.games': '游戏',
      'category.systemTools': '系统工具',
      'category.utility': '工具',

      'settings.surfaceEyebrow': '界面',
      'settings.surfaceTitle': '尺寸与主题',
      'settings.surfaceDescription': '调整悬浮球和面板的大小，并选择浅色或深色外观。',
      'settings.uiSizeRangeLabel': '界面大小',
      'settings.appearanceTitle': '颜色主题',
      'settings.appearanceDescription': '跟随系统，或固定使用浅色、深色。',
      'settings.themeSystem': '跟随系统',
      'settings.themeLight': '浅色',
      'settings.themeDark': '深色',
      'settings.behaviorEyebrow': '行为',
      'settings.actionsTitle': '桌面与启动',
      'settings.actionsDescription': '设置呼出面板的快捷键、桌面图标的显示和开机自启。',
      'settings.hotkeyTitle': '全局快捷键',
      'settings.hotkeyDescription': '在任何地方按下它即可展开面板。',
      'settings.hotkeyReset': '恢复默认',
      'settings.hotkeyRecordAria': '录制新的全局快捷键',
      'settings.hotkeyHint': '点击快捷键按钮后按下新的组合键，需至少包含 Ctrl、Alt 或 Shift。',
      'settings.hotkeyListening': '正在录制，按下新的组合键，按 Esc 取消。',
      'settings.hotkeyRecording': '正在录制...',
      'settings.hotkeyErrorTitle': '快捷键不可用',
      'settings.hotkeyErrorInUse': '这个组合键已经被其他程序占用，请换一个。',
      'settings.hotkeyErrorUnsupported': '目前支持字母、数字、F1-F12、Space、Enter、Tab、Backspace、Delete 和方向键。',
      'settings.hotkeyErrorModifierOnly': '请至少包含 Ctrl、Alt 或 Shift 中的一个修饰键。',
      'settings.toggleDesktopIcons': '切换桌面图标',
      'settings.enableAutostart': '开启开机自启',
      'settings.disableAutostart': '关闭开机自启',
      'settings.showDesktopIcons': '恢复桌面图标',
      'settings.hideDesktopIcons': '隐藏桌面图标',
      'settings.closeWindow': '关闭窗口',
      'settings.closeAria': '关闭设置窗口',

      'status.syncing': 'Calventa 正在同步桌面内容。',
      'status.shellReady': '托盘单击打开设置，桌面圆形悬浮窗悬停后会展开桌面文件。',
      'status.trayStarting': '托盘入口正在启动。',
      'status.trayDisconnected': '托盘入口已断开，请重启 Calventa。',
      'status.settingsStandalone': '这是独立设置窗口，关闭后不会影响桌面悬浮球。',
      'status.settingsSynced': '已同步 {count} 个桌面项目，当前这里是独立设置窗口。',
      'status.embeddedSettingsSynced': '已同步 {count} 个桌面项目，当前这里是设置界面。',
      'status.panelExpanded': '桌面文件面板已展开。',
      'status.orbStandby': '圆形悬浮窗待命中，悬停即可展开桌面文件。'
    },

    'en-US': {
      'common.confirm': 'OK',
      'common.cancel': 'Cancel',
      'common.ok': 'Got it',
      'common.delete': 'Delete',

      'orb.aria': 'Hover to expand, drag to move',

      'sidebar.title': 'Apps',
      'sidebar.organize': 'Auto-sort',
      'sidebar.createFolder': 'New app folder',
      'sidebar.appAndFolderCount': '{apps} apps · {folders} folders',
      'sidebar.matchedEntries': '{count} matching entries',
      'sidebar.openSettings': 'Open settings',
      'sidebar.weatherChangeCity': 'Change city',
      'sidebar.weatherRange': 'High / Low',
      'sidebar.weatherFeelsLike': 'Feels like',
      'sidebar.weatherWind': 'Wind',
      'sidebar.weatherRainChance': 'Rain chance',
      'sidebar.weatherLoading': 'Refreshing weather',
      'sidebar.weatherUpdated': 'Updated {time}',
      'sidebar.weatherUnavailable': 'Weather is temporarily unavailable.',
      'sidebar.refresh': 'Refresh',
      'sidebar.newsEyebrow': 'Briefing',
      'sidebar.newsTitle': 'Top stories',
      'sidebar.newsLoading': 'Refreshing news',
      'sidebar.newsEmpty': 'No stories are available for the current subscriptions.',
      'sidebar.newsUpdated': 'Updated {time}',
      'sidebar.newsCategoryTop': 'Top',
      'sidebar.newsCategoryWorld': 'World',
      'sidebar.newsCategoryBusiness': 'Business',
      'sidebar.newsCategoryTechnology': 'Technology',
      'sidebar.newsCategoryAI': 'AI',
      'sidebar.newsCategoryStartups': 'Startups',
      'sidebar.changeCityTitle': 'Change weather city',
      'sidebar.changeCityBody': 'Enter a city name and Calventa will reload the weather.',
      'sidebar.changeCityPlaceholder': 'For example Shanghai or Tokyo',
      'sidebar.changeCityErrorTitle': 'Weather city unavailable',

      'weather.condition.clear': 'Clear',
      'weather.condition.mainlyClear': 'Mostly clear',
      'weather.condition.partlyCloudy': 'Partly cloudy',
      'weather.condition.overcast': 'Overcast',
      'weather.condition.fog': 'Fog',
      'weather.condition.rimeFog': 'Rime fog',
      'weather.condition.lightDrizzle': 'Light drizzle',
      'weather.condition.moderateDrizzle': 'Drizzle',
      'weather.condition.denseDrizzle': 'Heavy drizzle',
      'weather.condition.lightFreezingDrizzle': 'Light freezing drizzle',
      'weather.condition.denseFreezingDrizzle': 'Heavy freezing drizzle',
      'weather.condition.slightRain': 'Light rain',
      'weather.condition.moderateRain': 'Rain',
      'weather.condition.heavyRain': 'Heavy rain',
      'weather.condition.lightFreezingRain': 'Light freezing rain',
      'weather.condition.heavyFreezingRain': 'Heavy freezing rain',
      'weather.condition.slightSnow': 'Light snow',
      'weather.condition.moderateSnow': 'Snow',
      'weather.condition.heavySnow': 'Heavy snow',
      'weather.condition.snowGrains': 'Snow grains',
      'weather.condition.slightRainShowers': 'Light showers',
      'weather.condition.moderateRainShowers': 'Showers',
      'weather.condition.violentRainShowers': 'Heavy showers',
      'weather.condition.slightSnowShowers': 'Light snow showers',
      'weather.condition.heavySnowShowers': 'Heavy snow showers',
      'weather.condition.thunderstorm': 'Thunderstorm',
      'weather.condition.thunderstormHail': 'Thunderstorm with hail',
      'weather.condition.thunderstormHeavyHail': 'Severe thunderstorm with hail',
      'weather.condition.unknown': 'Updating weather',

      'panel.scrollTop': 'Back to top',

      'tab.application': 'Apps',
      'tab.folder': 'Folders',
      'tab.document': 'Documents',
      'tab.archive': 'Archives',
      'tab.image': 'Images',
      'tab.other': 'Other',

      'source.userDesktop': 'Personal desktop',
      'source.publicDesktop': 'Public desktop',
      'source.taskbar': 'Pinned to taskbar',
      'source.startMenu': 'Pinned to Start',

      'search.aria': 'Search desktop items',
      'search.close': 'Close search',
      'search.clear': 'Clear search',
      'search.placeholder': 'Search file name, path, app or app folder',
      'search.hint': 'Press <kbd>Esc</kbd> to close',
      'search.empty': 'No matching items',

      'modal.close': 'Close dialog',

      'folder.untitled': 'Untitled folder',
      'folder.newName': 'New folder',
      'folder.dialogDissolve': 'Dissolve folder',
      'folder.empty': 'This app folder is empty. Drag an app icon from the left side here to add it.',

      'dialog.deleteItem.title': 'Delete item',
      'dialog.deleteItem.body': 'Are you sure you want to delete "{label}"?\nIt will be moved to the Windows Recycle Bin and can be restored from there.',
      'dialog.deleteItem.confirm': 'Move to Recycle Bin',
      'dialog.deleteFailed.title': 'Delete failed',
      'dialog.createFolder.title': 'New app folder',
      'dialog.createFolder.body': 'Give the new folder a name.',
      'dialog.createFolder.placeholder': 'Folder name',
      'dialog.createFolder.defaultName': 'My apps',
      'dialog.renameFolder.title': 'Rename app folder',
      'dialog.renameFolder.body': 'Enter a new name for the app folder.',
      'dialog.duplicateName.title': 'Name already in use',
      'dialog.duplicateName.body': 'An app folder with that name already exists. Try a different name.',
      'dialog.dissolveFolder.title': 'Dissolve app folder',
      'dialog.dissolveFolder.body': 'Dissolve "{name}"?\nThe apps inside will return to the left list. The files themselves will not be deleted.',
      'dialog.dissolveFolder.confirm': 'Dissolve folder',
      'dialog.organize.title': 'Auto-sort',
      'dialog.organize.empty': 'No apps available to organize.',
      'dialog.organize.noNew': 'No new apps to organize.\n{detail}',
      'dialog.organize.noNewDetailUnmatched': '{count} unsorted apps did not match any built-in category rules.',
      'dialog.organize.noNewDetailAllInFolder': 'All apps are already inside folders.',
      'dialog.organize.confirmBody': 'The following apps will be moved into folders:\n{summary}\n\nApps already in folders will not be moved. Unrecognized apps stay independent. Continue?',
      'dialog.organize.confirmAction': 'Start sorting',
      'dialog.organize.doneTitle': 'Sorting complete',
      'dialog.organize.doneBody': 'Moved {moved} apps into {groups} category folders (created {created}){skipped}.',
      'dialog.organize.skippedSuffix': ', leaving {count} unrecognized apps independent',
      'dialog.organize.failed': 'Sorting failed',

      'category.browser': 'Browsers',
      'category.aiTools': 'AI Tools',
      'category.cloudStorage': 'Cloud Storage',
      'category.communication': 'Chat & Social',
      'category.office': 'Office',
      'category.developer': 'Developer',
      'category.designCreate': 'Design & Create',
      'category.media': 'Video',
      'category.music': 'Music',
      'category.games': 'Games',
      'category.systemTools': 'System',
      'category.utility': 'Utilities',

      'settings.surfaceEyebrow': 'Interface',
      'settings.surfaceTitle': 'Size and theme',
      'settings.surfaceDescription': 'Adjust the size of the orb and the panel, and pick a light or dark look.',
      'settings.uiSizeRangeLabel': 'Interface size',
      'settings.appearanceTitle': 'Color theme',
      'settings.appearanceDescription': 'Follow the system, or always use light or dark.',
      'settings.themeSystem': 'System',
      'settings.themeLight': 'Light',
      'settings.themeDark': 'Dark',
      'settings.behaviorEyebrow': 'Behavior',
      'settings.actionsTitle': 'Desktop and startup',
      'settings.actionsDescription': 'Set the shortcut that opens the panel, the desktop icons and startup with Windows.',
      'settings.hotkeyTitle': 'Global shortcut',
      'settings.hotkeyDescription': 'Press it anywhere to open the panel.',
      'settings.hotkeyReset': 'Reset to default',
      'settings.hotkeyRecordAria': 'Record a new global shortcut',
      'settings.hotkeyHint': 'Click the shortcut button and press a new key combination. Include at least Ctrl, Alt, or Shift.',
      'settings.hotkeyListening': 'Listening for a new shortcut. Press Esc to cancel.',
      'settings.hotkeyRecording': 'Listening...',
      'settings.hotkeyErrorTitle': 'Shortcut unavailable',
      'settings.hotkeyErrorInUse': 'That key combination is already used by another app. Pick a different one.',
      'settings.hotkeyErrorUnsupported': 'Supported keys are letters, digits, F1-F12, Space, Enter, Tab, Backspace, Delete, and the arrow keys.',
      'settings.hotkeyErrorModifierOnly': 'Include at least one modifier key such as Ctrl, Alt, or Shift.',
      'settings.toggleDesktopIcons': 'Toggle desktop icons',
      'settings.enableAutostart': 'Enable startup with Windows',
      'settings.disableAutostart': 'Disable startup with Windows',
      'settings.showDesktopIcons': 'Restore desktop icons',
      'settings.hideDesktopIcons': 'Hide desktop icons',
      'settings.closeWindow': 'Close window',
      'settings.closeAria': 'Close the settings window',

      'status.syncing': 'Calventa is syncing desktop contents.',
      'status.shellReady': 'Click the tray icon to open settings. Hover over the desktop orb to expand the file panel.',
      'status.trayStarting': 'Tray entry is starting up.',
      'status.trayDisconnected': 'Tray entry disconnected. Please restart Calventa.',
      'status.settingsStandalone': 'This is the standalone settings window. Closing it will not affect the desktop orb.',
      'status.settingsSynced': '{count} desktop items synced. This is the standalone settings window.',
      'status.embeddedSettingsSynced': '{count} desktop items synced. This is the in-app settings view.',
      'status.panelExpanded': 'The file panel is expanded.',
      'status.orbStandby': 'The orb is on standby. Hover over it to expand the desktop file panel.'
    }
  };

  const DEFAULT_LOCALE = 'zh-CN';
  let activeLocale = DEFAULT_LOCALE;
  let activeDict = I18N_DICTIONARIES[DEFAULT_LOCALE];

  // Params are replaced in one pass, so a value that itself looks like
  // "{name}" or holds "$&" is inserted as it stands.
  function t(key, params) {
    const name = String(key);
    let text = Object.prototype.hasOwnProperty.call(activeDict, name) ? activeDict[name]
      : Object.prototype.hasOwnProperty.call(I18N_DICTIONARIES[DEFAULT_LOCALE], name) ? I18N_DICTIONARIES[DEFAULT_LOCALE][name]
        : name;
    if (params && typeof params === 'object') {
      text = text.replace(/\{([^{}]+)\}/g, (whole, param) => (
        Object.prototype.hasOwnProperty.call(params, param) ? String(params[param]) : whole
      ));
    }
    return text;
  }

  // The few tags a dictionary text may use; anything else is dropped, its text kept.
  const STATIC_MARKUP_TAGS = new Set(['KBD', 'STRONG', 'EM', 'B', 'I', 'CODE', 'BR']);

  function appendStaticMarkup(target, source) {
    for (const node of Array.from(source.childNodes)) {
      if (node.nodeType === Node.TEXT_NODE) {
        target.appendChild(document.createTextNode(node.nodeValue));
      } else if (node.nodeType === Node.ELEMENT_NODE) {
        if (STATIC_MARKUP_TAGS.has(node.tagName)) {
          const copy = document.createElement(node.tagName.toLowerCase());
          appendStaticMarkup(copy, node);
          target.appendChild(copy);
        } else {
          appendStaticMarkup(target, node);
        }
      }
    }
  }

  function setStaticMarkup(element, markup) {
    const parsed = new DOMParser().parseFromString(String(markup), 'text/html');
    element.replaceChildren();
    appendStaticMarkup(element, parsed.body);
  }

  function parseI18nAttributeList(value) {
    const pairs = [];
    for (const piece of String(value || '').split(';')) {
      const trimmed = piece.trim();
      const colon = trimmed.indexOf(':');
      if (colon < 1) continue;
      const attribute = trimmed.slice(0, colon).trim();
      const key = trimmed.slice(colon + 1).trim();
      if (attribute && key) pairs.push([attribute, key]);
    }
    return pairs;
  }

  function applyStaticTranslations(root) {
    const scope = root || document;
    const each = (selector, fn) => scope.querySelectorAll(selector).forEach(fn);
    each('[data-i18n]', (el) => { el.textContent = t(el.dataset.i18n); });
    each('[data-i18n-html]', (el) => { setStaticMarkup(el, t(el.dataset.i18nHtml)); });
    each('[data-i18n-placeholder]', (el) => { el.setAttribute('placeholder', t(el.dataset.i18nPlaceholder)); });
    each('[data-i18n-attr]', (el) => {
      for (const [attribute, key] of parseI18nAttributeList(el.dataset.i18nAttr)) {
        el.setAttribute(attribute, t(key));
      }
    });
    each('[data-i18n-default]', (el) => { el.textContent = t(el.dataset.i18nDefault); });
  }

  function normalizeLocale(raw) {
    const value = (raw == null ? '' : String(raw)).trim().toLowerCase().replace(/_/g, '-');
    return value.startsWith('zh') ? 'zh-CN' : 'en-US';
  }

  applyStaticTranslations(document);

  // ---------------------------------------------------------------------------
  // Bridge to the controller. A missing host (the page opened on its own)
  // turns every call into a rejection instead of an exception.
  // ---------------------------------------------------------------------------

  function getHost() {
    const host = window.calventaHost;
    return host && typeof host === 'object' ? host : null;
  }

  function hasBinding(method) {
    const host = getHost();
    if (!host || typeof host.has !== 'function') return false;
    try {
      return Boolean(host.has(method));
    } catch (err) {
      return false;
    }
  }

  function callHost(method, ...args) {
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

  function subscribeHost(eventName, handler) {
    const host = getHost();
    if (!host || typeof host.on !== 'function') {
      console.error('calventa host bridge is not available; cannot subscribe to', eventName);
      return;
    }
    host.on(eventName, handler);
  }

  function errorText(err) {
    if (err && typeof err === 'object' && typeof err.message === 'string' && err.message) return err.message;
    return err == null ? '' : String(err);
  }

  // ---------------------------------------------------------------------------
  // Elements and constants
  // ---------------------------------------------------------------------------

  const byId = (id) => document.getElementById(id);
  const rootElement = document.documentElement;
  const panel = byId('panel');
  const orbButton = byId('orbButton');
  const orbView = byId('orbView');
  const panelView = byId('panelView');
  const panelShell = byId('panelShell');
  const panelWrap = byId('panelWrap');
  const panelCanvas = byId('panelCanvas');
  const settingsView = byId('settingsView');
  const sidebarClock = byId('sidebarClock');
  const sidebarDate = byId('sidebarDate');
  const panelModal = byId('panelModal');
  const panelModalBackdrop = byId('panelModalBackdrop');
  const panelModalTitle = byId('panelModalTitle');
  const panelModalBody = byId('panelModalBody');
  const panelModalField = byId('panelModalField');
  const panelModalInput = byId('panelModalInput');
  const panelModalCancel = byId('panelModalCancel');
  const panelModalConfirm = byId('panelModalConfirm');
  const uiSizeInput = byId('uiSizeInput');
  const uiSizeValue = byId('uiSizeValue');
  const globalHotkeyButton = byId('globalHotkeyButton');
  const resetHotkeyButton = byId('resetHotkeyButton');
  const globalHotkeyHint = byId('globalHotkeyHint');
  const toggleDesktopButton = byId('toggleDesktopButton');
  const autoStartButton = byId('autoStartButton');

  const VIEW_MODES = ['orb', 'panel', 'settings'];
  const BASE_ORB_SIZE = 76;
  const ORB_BLEED = 44;
  const PANEL_GAP = 14;
  const PANEL_DESIGN_WIDTH = 1584;
  const PANEL_DESIGN_HEIGHT = 920;
  const PANEL_SHELL_DESIGN_WIDTH = PANEL_DESIGN_WIDTH + PANEL_GAP + BASE_ORB_SIZE + ORB_BLEED;
  const PANEL_SHELL_DESIGN_HEIGHT = PANEL_DESIGN_HEIGHT;
  const COMPACT_ORB_LIMIT = BASE_ORB_SIZE * 1.5;
  const SETTINGS_DESIGN_WIDTH = 860;
  const SETTINGS_DESIGN_HEIGHT = 720;
  const PANEL_MODAL_NEXT_DELAY_MS = 60;
  const CLOCK_INTERVAL_MS = 60000;
  const DEFAULT_GLOBAL_HOTKEY = 'Ctrl+Alt+Space';
  const WINDOW_DRAG_PROPERTY = '--calventa-drag';
  const WINDOW_DRAG_THRESHOLD_PX = 3;

  const STORAGE_APP_FOLDERS = 'calventa.appFolders.v2';
  const STORAGE_APP_FOLDERS_SAVED_AT = 'calventa.appFolders.savedAt.v1';
  const STORAGE_LAUNCHER_ORDER = 'calventa.launcherOrder.v1';
  const STORAGE_SIDEBAR_CATEGORY = 'calventa.sidebar.activeCategory.v1';

  // ---------------------------------------------------------------------------
  // Page state
  // ---------------------------------------------------------------------------

  let latestState = null;
  let openAppFolderId = null;
  let appFolders = [];
  let launcherOrder = [];
  let appFoldersReady = false;
  let appFoldersLoadPromise = null;
  let isSyncingUISize = false;
  let currentGlobalHotkey = DEFAULT_GLOBAL_HOTKEY;
  let hotkeyCaptureActive = false;
  let hotkeySaveInFlight = false;
  let hotkeyCaptureMessageKey = '';
  let activeThemeMode = 'system';
  let activeSidebarNewsCategory = readStoredSidebarCategory();
  let stateQueue = Promise.resolve();

  function readStoredSidebarCategory() {
    try {
      return String(window.localStorage.getItem(STORAGE_SIDEBAR_CATEGORY) || '').trim();
    } catch (err) {
      return '';
    }
  }

  // ---------------------------------------------------------------------------
  // Locale
  // ---------------------------------------------------------------------------

  function setLocale(raw) {
    const locale = normalizeLocale(raw);
    const dict = I18N_DICTIONARIES[locale] || I18N_DICTIONARIES['en-US'];
    const unchanged = locale === activeLocale && dict === activeDict;
    activeLocale = locale;
    activeDict = dict;
    rootElement.setAttribute('lang', locale);
    applyStaticTranslations(document);
    updateSidebarClock();
    if (!unchanged && latestState) {
      window.CalventaApplyState(latestState);
    }
  }

  function browserLanguage() {
    const nav = window.navigator || {};
    if (nav.language) return nav.language;
    if (Array.isArray(nav.languages) && nav.languages.length > 0 && nav.languages[0]) return nav.languages[0];
    return 'en-US';
  }

  async function initLocale() {
    let detected = '';
    if (hasBinding('GetSystemLocale')) {
      try {
        const answer = await callHost('GetSystemLocale');
        detected = answer == null ? '' : String(answer).trim();
      } catch (err) {
        console.warn('GetSystemLocale failed, falling back to navigator.language:', err);
      }
    }
    setLocale(detected || browserLanguage());
  }

  // ---------------------------------------------------------------------------
  // Views, placement, orb offset and adaptive layout
  // ---------------------------------------------------------------------------

  function setViewMode(mode) {
    if (mode !== 'panel') resetOpenAppFolderState();
    orbView.hidden = mode !== 'orb';
    panelView.hidden = mode !== 'panel';
    settingsView.hidden = mode !== 'settings';
    for (const name of VIEW_MODES) {
      panel.classList.toggle('panel--' + name, mode === name);
    }
  }

  function setPanelPlacement(placement) {
    const right = placement === 'right';
    panelShell.classList.toggle('panel-shell--right', right);
    panelShell.classList.toggle('panel-shell--left', !right);
    // The dialog layer lies outside the shell and follows the frame's side.
    panel.dataset.panelPlacement = right ? 'right' : 'left';
  }

  function isNumber(value) {
    return typeof value === 'number' && Number.isFinite(value);
  }

  function setOrbOffset(left, top) {
    if (!isNumber(left) || !isNumber(top)) return;
    const x = Math.max(0, left) + 'px';
    const y = Math.max(0, top) + 'px';
    for (const el of [rootElement, panelShell]) {
      el.style.setProperty('--orb-left', x);
      el.style.setProperty('--orb-top', y);
    }
  }

  function positiveScale(value) {
    return Number.isFinite(value) && value > 0 ? value : 1;
  }

  function syncAdaptiveLayout(state) {
    const width = Math.max(window.innerWidth || 0, rootElement.clientWidth || 0, 1);
    const height = Math.max(window.innerHeight || 0, rootElement.clientHeight || 0, 1);
    const compact = Boolean(state) && state.viewMode === 'orb'
      && width <= COMPACT_ORB_LIMIT && height <= COMPACT_ORB_LIMIT;
    const panelScale = positiveScale(compact
      ? Math.min(width / BASE_ORB_SIZE, height / BASE_ORB_SIZE)
      : Math.min(width / PANEL_SHELL_DESIGN_WIDTH, height / PANEL_SHELL_DESIGN_HEIGHT));
    const settingsScale = positiveScale(Math.min(width / SETTINGS_DESIGN_WIDTH, height / SETTINGS_DESIGN_HEIGHT));
    const style = rootElement.style;
    style.setProperty('--orb-size', (BASE_ORB_SIZE * panelScale).toFixed(2) + 'px');
    style.setProperty('--panel-scale', panelScale.toFixed(4));
    style.setProperty('--panel-frame-width', (PANEL_DESIGN_WIDTH * panelScale).toFixed(2) + 'px');
    style.setProperty('--panel-frame-height', (PANEL_DESIGN_HEIGHT * panelScale).toFixed(2) + 'px');
    style.setProperty('--settings-scale', settingsScale.toFixed(4));
    style.setProperty('--settings-frame-width', width + 'px');
    style.setProperty('--settings-frame-height', height + 'px');
    if (compact) {
      setOrbOffset(0, 0);
    } else if (state && isNumber(state.orbLeft) && isNumber(state.orbTop)) {
      setOrbOffset(state.orbLeft, state.orbTop);
    }
  }

  function currentPanelScale() {
    const value = parseFloat(rootElement.style.getPropertyValue('--panel-scale'));
    return positiveScale(value);
  }

  // ---------------------------------------------------------------------------
  // Launcher overlays that a view change must close at once
  // ---------------------------------------------------------------------------

  function closeAppFolderContextMenu() {
    const menus = document.querySelectorAll('.app-folder-context-menu');
    menus.forEach((menu) => menu.remove());
    return menus.length > 0;
  }

  function closeAppFolderDialog() {
    document.querySelectorAll('.app-folder-dialog-backdrop').forEach((el) => el.remove());
  }

  function resetOpenAppFolderState() {
    openAppFolderId = null;
    closeAppFolderContextMenu();
    closeAppFolderDialog();
  }

  // ---------------------------------------------------------------------------
  // Application folders: the working copy and its first load
  // ---------------------------------------------------------------------------

  function newAppFolderId() {
    return 'app-folder-' + Date.now() + '-' + Math.random().toString(36).slice(2, 8);
  }

  function normalizeFolderItemsData(list) {
    if (!Array.isArray(list)) return [];
    const seen = new Set();
    const out = [];
    for (const entry of list) {
      let path = '';
      let name = '';
      let iconDataURI = '';
      if (typeof entry === 'string') {
        path = entry;
      } else if (entry && typeof entry === 'object') {
        path = typeof entry.path === 'string' && entry.path ? entry.path
          : (typeof entry.itemPath === 'string' ? entry.itemPath : '');
        name = typeof entry.name === 'string' ? entry.name : '';
        iconDataURI = typeof entry.iconDataURI === 'string' ? entry.iconDataURI : '';
      }
      path = String(path).trim();
      if (!path || seen.has(path)) continue;
      seen.add(path);
      out.push({ path, name: name.trim(), iconDataURI });
    }
    return out;
  }

  function getFolderItems(folder) {
    if (!folder || typeof folder !== 'object') return [];
    const items = Array.isArray(folder.items) ? folder.items : [];
    const paths = Array.isArray(folder.itemPaths) ? folder.itemPaths : [];
    return normalizeFolderItemsData(items.concat(paths));
  }

  function buildAppFolderRecord(id, name, items) {
    const normalizedItems = normalizeFolderItemsData(items);
    const folderName = Array.from(typeof name === 'string' ? name.trim() : '').slice(0, 24).join('');
    return {
      id: typeof id === 'string' && id ? id : newAppFolderId(),
      name: folderName || t('folder.untitled'),
      items: normalizedItems,
      itemPaths: normalizedItems.map((item) => item.path)
    };
  }

  function normalizeAppFoldersData(list) {
    if (!Array.isArray(list)) return [];
    return list
      .filter((folder) => folder && typeof folder === 'object')
      .map((folder) => buildAppFolderRecord(folder.id, folder.name, getFolderItems(folder)));
  }

  function readLocalAppFolders() {
    let folders = [];
    let savedAt = 0;
    try {
      const raw = window.localStorage.getItem(STORAGE_APP_FOLDERS);
      if (raw) folders = normalizeAppFoldersData(JSON.parse(raw));
    } catch (err) {
      console.error('Reading local app folders failed:', err);
      folders = [];
    }
    try {
      const value = Number(window.localStorage.getItem(STORAGE_APP_FOLDERS_SAVED_AT));
      savedAt = Number.isFinite(value) && value > 0 ? value : 0;
    } catch (err) {
      savedAt = 0;
    }
    return { folders, savedAt };
  }

  function writeLocalAppFolders(folders, savedAt) {
    try {
      window.localStorage.setItem(STORAGE_APP_FOLDERS_SAVED_AT, String(savedAt));
    } catch (err) {
      console.error('Saving app folder time failed:', err);
    }
    window.localStorage.setItem(STORAGE_APP_FOLDERS, JSON.stringify(folders));
  }

  function persistAppFolders() {
    appFolders = normalizeAppFoldersData(appFolders);
    writeLocalAppFolders(appFolders, Date.now());
    callHost('SaveAppFolders', appFolders).catch((err) => {
      console.error('SaveAppFolders failed:', err);
    });
  }

  async function loadAppFoldersOnce() {
    const local = readLocalAppFolders();
    try {
      const stored = normalizeAppFoldersData(await callHost('LoadAppFolders'));
      let storedAt = 0;
      if (hasBinding('GetAppFoldersModifiedUnixMilli')) {
        try {
          const value = Number(await callHost('GetAppFoldersModifiedUnixMilli'));
          storedAt = Number.isFinite(value) && value > 0 ? value : 0;
        } catch (err) {
          console.error('GetAppFoldersModifiedUnixMilli failed:', err);
        }
      }
      if (local.folders.length > 0 && local.savedAt > storedAt) {
        appFolders = local.folders;
        persistAppFolders();
      } else if (stored.length > 0) {
        appFolders = stored;
        writeLocalAppFolders(appFolders, storedAt || Date.now());
      } else {
        appFolders = local.folders;
        if (appFolders.length > 0) persistAppFolders();
      }
    } catch (err) {
      console.error('LoadAppFolders failed:', err);
      appFolders = local.folders;
    }
  }

  function ensureAppFoldersLoaded() {
    if (appFoldersReady) return Promise.resolve(appFolders);
    if (!appFoldersLoadPromise) {
      appFoldersLoadPromise = loadAppFoldersOnce().then(() => {
        appFoldersReady = true;
        appFoldersLoadPromise = null;
        return appFolders;
      });
    }
    return appFoldersLoadPromise;
  }

  function loadLauncherOrder() {
    try {
      const raw = window.localStorage.getItem(STORAGE_LAUNCHER_ORDER);
      if (!raw) return [];
      const parsed = JSON.parse(raw);
      if (!Array.isArray(parsed)) return [];
      return parsed.filter((key) => typeof key === 'string' && key !== '');
    } catch (err) {
      console.error('Reading launcher order failed:', err);
      return [];
    }
  }

  // Reconciling folders with the inventory, the item tabs, the launcher and
  // the sidebar widgets are built on these entry points.
  function syncAppFolders(items, desktopReady) {
    void items;
    void desktopReady;
    if (openAppFolderId && !appFolders.some((folder) => folder.id === openAppFolderId)) {
      openAppFolderId = null;
    }
  }

  function renderSidebar(state) {
    void state;
  }

  function renderItems(items) {
    void items;
    closeAppFolderContextMenu();
  }

  // ---------------------------------------------------------------------------
  // Settings controls as a state shows them
  // ---------------------------------------------------------------------------

  function normalizeUISizePercent(value) {
    const number = typeof value === 'number' ? value : Number.NaN;
    if (!Number.isFinite(number)) return 100;
    return Math.min(180, Math.max(50, Math.floor(number + 0.5)));
  }

  function syncUISizeControl(value) {
    const percent = normalizeUISizePercent(value);
    isSyncingUISize = true;
    try {
      if (uiSizeInput) uiSizeInput.value = String(percent);
      if (uiSizeValue) uiSizeValue.textContent = percent + '%';
    } finally {
      isSyncingUISize = false;
    }
  }

  function normalizeThemeMode(mode) {
    return mode === 'light' || mode === 'dark' || mode === 'system' ? mode : 'system';
  }

  const colorSchemeQuery = typeof window.matchMedia === 'function'
    ? window.matchMedia('(prefers-color-scheme: light)') : null;

  function resolveTheme(mode) {
    if (mode === 'light' || mode === 'dark') return mode;
    return colorSchemeQuery && colorSchemeQuery.matches ? 'light' : 'dark';
  }

  function applyTheme(mode) {
    activeThemeMode = normalizeThemeMode(mode);
    rootElement.dataset.themeMode = activeThemeMode;
    rootElement.dataset.theme = resolveTheme(activeThemeMode);
  }

  function syncThemeControl(mode) {
    applyTheme(mode);
    document.querySelectorAll('[data-theme-option]').forEach((button) => {
      const active = button.dataset.themeOption === activeThemeMode;
      button.classList.toggle('segmented-control__button--active', active);
      button.setAttribute('aria-pressed', active ? 'true' : 'false');
    });
  }

  function formatHotkeyLabel(binding) {
    const value = String(binding || '').trim() || DEFAULT_GLOBAL_HOTKEY;
    return value.split('+').map((part) => part.trim()).filter(Boolean).join(' + ');
  }

  function renderGlobalHotkeyUI() {
    if (globalHotkeyButton) {
      globalHotkeyButton.classList.toggle('shortcut-display--recording', hotkeyCaptureActive);
      globalHotkeyButton.setAttribute('aria-pressed', hotkeyCaptureActive ? 'true' : 'false');
      globalHotkeyButton.disabled = hotkeySaveInFlight;
      globalHotkeyButton.textContent = hotkeyCaptureActive
        ? t('settings.hotkeyRecording') : formatHotkeyLabel(currentGlobalHotkey);
    }
    if (resetHotkeyButton) resetHotkeyButton.disabled = hotkeySaveInFlight;
    if (globalHotkeyHint) {
      globalHotkeyHint.textContent = hotkeyCaptureActive
        ? t(hotkeyCaptureMessageKey || 'settings.hotkeyListening') : t('settings.hotkeyHint');
    }
  }

  function syncGlobalHotkeyControl(value) {
    currentGlobalHotkey = String(value == null ? '' : value).trim() || DEFAULT_GLOBAL_HOTKEY;
    if (!hotkeyCaptureActive) hotkeyCaptureMessageKey = '';
    renderGlobalHotkeyUI();
  }

  function syncSettingsButtons(state) {
    if (toggleDesktopButton) {
      toggleDesktopButton.textContent = t(state.desktopIconsHidden ? 'settings.showDesktopIcons' : 'settings.hideDesktopIcons');
    }
    if (autoStartButton) {
      autoStartButton.textContent = t(state.autoStartEnabled ? 'settings.disableAutostart' : 'settings.enableAutostart');
    }
  }

  // ---------------------------------------------------------------------------
  // Sidebar clock
  // ---------------------------------------------------------------------------

  const CHINESE_WEEKDAYS = ['星期日', '星期一', '星期二', '星期三', '星期四', '星期五', '星期六'];

  function updateSidebarClock() {
    const now = new Date();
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

  // ---------------------------------------------------------------------------
  // Applying a state
  // ---------------------------------------------------------------------------

  function runStep(name, fn) {
    try {
      fn();
    } catch (err) {
      console.error('Applying state failed at ' + name + ':', err);
    }
  }

  function updateState(state) {
    if (!state || typeof state !== 'object') return;
    latestState = state;
    setViewMode(state.viewMode || 'orb');
    setPanelPlacement(state.panelPlacement || 'left');
    setOrbOffset(state.orbLeft, state.orbTop);
    const desktop = state.desktop && typeof state.desktop === 'object' ? state.desktop : {};
    const items = Array.isArray(desktop.items) ? desktop.items : [];
    runStep('folders', () => syncAppFolders(items, Boolean(desktop.ready)));
    runStep('settings', () => {
      syncSettingsButtons(state);
      syncGlobalHotkeyControl(state.globalHotkey);
      syncUISizeControl(state.uiSizePercent);
      syncThemeControl(state.themeMode);
    });
    runStep('sidebar', () => renderSidebar(state));
    runStep('layout', () => syncAdaptiveLayout(state));
    runStep('items', () => renderItems(items));
  }

  // Pushed states wait for the first folder load and keep their arrival order.
  function handleStateEvent(state) {
    stateQueue = stateQueue
      .then(() => ensureAppFoldersLoaded())
      .catch((err) => { console.error('Loading app folders failed:', err); })
      .then(() => updateState(state))
      .catch((err) => { console.error('Applying state failed:', err); });
    return stateQueue;
  }

  async function refreshState() {
    try {
      await ensureAppFoldersLoaded();
      const state = await callHost('GetState');
      updateState(state);
    } catch (err) {
      console.error('GetState failed:', err);
    }
  }

  // ---------------------------------------------------------------------------
  // Dialogs: one layer, requests queued and shown one after another
  // ---------------------------------------------------------------------------

  let panelModalState = null;
  const panelModalQueue = [];
  let panelModalNextTimer = 0;

  function panelModalCancelResult(kind) {
    if (kind === 'prompt') return null;
    if (kind === 'confirm') return false;
    return undefined;
  }

  function showPanelModal(options) {
    return new Promise((resolve) => {
      const request = { options: Object.assign({ kind: 'alert', title: '', message: '' }, options), resolve, returnFocus: null };
      if (!panelModal) {
        resolve(panelModalCancelResult(request.options.kind));
        return;
      }
      panelModalQueue.push(request);
      // A show scheduled after the previous dialog counts as busy, or the
      // newcomer would be shown now and then replaced, never settling.
      if (!panelModalState && !panelModalNextTimer) {
        presentPanelModal(panelModalQueue.shift());
      }
    });
  }

  function presentPanelModal(request) {
    const options = request.options;
    const kind = options.kind;
    panelModalState = request;
    const focused = document.activeElement;
    request.returnFocus = focused && focused !== document.body && !panelModal.contains(focused) ? focused : null;
    const title = options.title == null ? '' : String(options.title);
    panelModalTitle.textContent = title;
    panelModalTitle.hidden = title === '';
    const message = options.message == null ? '' : String(options.message);
    panelModalBody.textContent = message;
    panelModalBody.hidden = message === '';
    if (kind === 'prompt') {
      panelModalField.hidden = false;
      panelModalInput.value = options.defaultValue == null ? '' : String(options.defaultValue);
      panelModalInput.setAttribute('placeholder', options.placeholder == null ? '' : String(options.placeholder));
    } else {
      panelModalField.hidden = true;
      panelModalInput.value = '';
      panelModalInput.setAttribute('placeholder', '');
    }
    panelModalCancel.textContent = options.cancelLabel ? String(options.cancelLabel) : t('common.cancel');
    panelModalCancel.hidden = kind === 'alert';
    panelModalConfirm.textContent = options.confirmLabel ? String(options.confirmLabel)
      : t(kind === 'alert' ? 'common.ok' : 'common.confirm');
    panelModalConfirm.classList.toggle('panel-modal__button--danger', Boolean(options.danger));
    panelModalConfirm.classList.toggle('panel-modal__button--primary', !options.danger);
    panelModal.dataset.kind = kind;
    panelModal.hidden = false;
    window.requestAnimationFrame(() => {
      if (panelModalState !== request) return;
      if (kind === 'prompt') {
        panelModalInput.focus();
        panelModalInput.select();
      } else {
        panelModalConfirm.focus({ preventScroll: true });
      }
    });
  }

  function settlePanelModal(accepted) {
    const request = panelModalState;
    if (!request) return;
    const kind = request.options.kind;
    let value;
    if (accepted) {
      value = kind === 'prompt' ? panelModalInput.value : (kind === 'confirm' ? true : undefined);
    } else {
      value = panelModalCancelResult(kind);
    }
    panelModalState = null;
    panelModal.hidden = true;
    if (panelModal.contains(document.activeElement)) {
      document.activeElement.blur();
    }
    if (request.returnFocus && request.returnFocus.isConnected && panelModalQueue.length === 0) {
      request.returnFocus.focus({ preventScroll: true });
    }
    request.resolve(value);
    if (panelModalQueue.length > 0) {
      panelModalNextTimer = window.setTimeout(() => {
        panelModalNextTimer = 0;
        const next = panelModalQueue.shift();
        if (next) presentPanelModal(next);
      }, PANEL_MODAL_NEXT_DELAY_MS);
    }
  }

  function isPanelModalVisible() {
    // In orb mode the window shows only the orb; a pending dialog waits there
    // until the panel or the settings view is back.
    return Boolean(panelModalState) && !panelModal.hidden && !panel.classList.contains('panel--orb');
  }

  function panelModalFocusables() {
    return [panelModalField.hidden ? null : panelModalInput, panelModalCancel.hidden ? null : panelModalCancel, panelModalConfirm]
      .filter(Boolean);
  }

  function handlePanelModalKeydown(event) {
    if (!isPanelModalVisible()) {
      // A dialog waiting in orb mode may still hold the focus: its hidden
      // buttons must not take an Enter or a Space.
      if (panelModalState && panelModal.contains(document.activeElement)
        && (event.key === 'Enter' || event.key === ' ')) event.preventDefault();
      return;
    }
    const dialog = panelModal;
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      settlePanelModal(false);
      return;
    }
    if (event.key === 'Enter') {
      event.stopPropagation();
      // Enter that confirms an input method's candidate is not ours.
      if (event.isComposing || event.keyCode === 229) return;
      event.preventDefault();
      // Only a fresh press answers: a held Enter must not run on into the
      // next dialog of a queue.
      if (event.repeat) return;
      const focused = document.activeElement;
      if (focused === panelModalCancel || focused === panelModalBackdrop) {
        settlePanelModal(false);
      } else {
        settlePanelModal(true);
      }
      return;
    }
    if (event.key === 'Tab') {
      const focusables = panelModalFocusables();
      if (focusables.length === 0) return;
      event.preventDefault();
      event.stopPropagation();
      const index = focusables.indexOf(document.activeElement);
      const step = event.shiftKey ? -1 : 1;
      const next = focusables[(index + step + focusables.length) % focusables.length] || focusables[0];
      next.focus({ preventScroll: true });
      return;
    }
    // Keys aimed at the content beneath the dialog stop here.
    if (!dialog.contains(event.target)) {
      event.stopPropagation();
      if (event.key === ' ') event.preventDefault();
    }
  }

  function panelAlert(title, message, options) {
    return showPanelModal(Object.assign({}, options, { kind: 'alert', title, message }));
  }

  function panelConfirm(title, message, options) {
    return showPanelModal(Object.assign({}, options, { kind: 'confirm', title, message }))
      .then((value) => value === true);
  }

  function panelPrompt(title, message, defaultValue, options) {
    return showPanelModal(Object.assign({}, options, {
      kind: 'prompt', title, message, defaultValue: defaultValue == null ? '' : defaultValue
    }));
  }

  // ---------------------------------------------------------------------------
  // Window drag: pressing and moving on a drag region hands the move to the
  // window manager through the host.
  // ---------------------------------------------------------------------------

  let windowDragCandidate = null;

  function isWindowDragRegion(target) {
    const element = target instanceof Element ? target : (target && target.parentElement);
    if (!element) return false;
    return getComputedStyle(element).getPropertyValue(WINDOW_DRAG_PROPERTY).trim() === 'drag';
  }

  function handleDragPointerDown(event) {
    windowDragCandidate = null;
    if (event.button !== 0 || !event.isPrimary) return;
    if (!isWindowDragRegion(event.target)) return;
    windowDragCandidate = { id: event.pointerId, x: event.clientX, y: event.clientY };
  }

  function handleDragPointerMove(event) {
    const candidate = windowDragCandidate;
    if (!candidate || event.pointerId !== candidate.id) return;
    if ((event.buttons & 1) === 0) {
      windowDragCandidate = null;
      return;
    }
    if (Math.hypot(event.clientX - candidate.x, event.clientY - candidate.y) < WINDOW_DRAG_THRESHOLD_PX) return;
    windowDragCandidate = null;
    if (!hasBinding('StartWindowDrag')) return;
    callHost('StartWindowDrag').catch((err) => {
      console.error('StartWindowDrag failed:', err);
    });
  }

  function clearDragCandidate() {
    windowDragCandidate = null;
  }

  // ---------------------------------------------------------------------------
  // Event handlers
  // ---------------------------------------------------------------------------

  function attachEventHandlers() {
    window.addEventListener('resize', () => {
      closeAppFolderContextMenu();
      syncAdaptiveLayout(latestState);
    });

    window.addEventListener('keydown', handlePanelModalKeydown, true);
    panelModalConfirm.addEventListener('click', (event) => {
      event.preventDefault();
      settlePanelModal(true);
    });
    panelModalCancel.addEventListener('click', (event) => {
      event.preventDefault();
      settlePanelModal(false);
    });
    panelModalBackdrop.addEventListener('click', (event) => {
      event.preventDefault();
      settlePanelModal(false);
    });

    document.addEventListener('pointerdown', handleDragPointerDown);
    document.addEventListener('pointermove', handleDragPointerMove);
    document.addEventListener('pointerup', clearDragCandidate);
    document.addEventListener('pointercancel', clearDragCandidate);
    window.addEventListener('blur', clearDragCandidate);

    if (colorSchemeQuery) {
      const onChange = () => applyTheme(activeThemeMode);
      if (typeof colorSchemeQuery.addEventListener === 'function') {
        colorSchemeQuery.addEventListener('change', onChange);
      } else if (typeof colorSchemeQuery.addListener === 'function') {
        colorSchemeQuery.addListener(onChange);
      }
    }
  }

  // ---------------------------------------------------------------------------
  // Page globals for the host
  // ---------------------------------------------------------------------------

  window.CalventaApplyState = function CalventaApplyState(state) {
    updateState(state);
  };

  window.CalventaPrepareCollapse = function CalventaPrepareCollapse(left, top) {
    setViewMode('orb');
    setOrbOffset(left, top);
  };

  window.CalventaPrepareCompactOrb = function CalventaPrepareCompactOrb() {
    setViewMode('orb');
    setOrbOffset(0, 0);
    syncAdaptiveLayout({ viewMode: 'orb', orbLeft: 0, orbTop: 0 });
  };

  // ---------------------------------------------------------------------------
  // Start-up
  // ---------------------------------------------------------------------------

  attachEventHandlers();
  subscribeHost('calventa:state', handleStateEvent);
  launcherOrder = loadLauncherOrder();
  applyTheme('system');
  syncGlobalHotkeyControl(DEFAULT_GLOBAL_HOTKEY);
  syncAdaptiveLayout(null);
  updateSidebarClock();
  window.setInterval(updateSidebarClock, CLOCK_INTERVAL_MS);
  initLocale()
    .catch((err) => { console.error('Locale detection failed:', err); })
    .then(refreshState);

  // @test-exports
})();
