// Keyword rules that sort applications into category folders, in rule
// order: the first keyword found decides, so earlier rules win ties.

export const APP_CATEGORY_RULES = [
  { key: 'category.browser', keywords: ['chrome', 'edge', 'firefox', 'opera', 'brave', 'safari', 'arc browser', '浏览器', '夸克浏览', '搜狗浏览', '360浏览', 'qq浏览'] },
  { key: 'category.aiTools', keywords: ['chatgpt', 'claude', 'cursor', 'gemini', 'copilot', 'cherry studio', '豆包', 'kimi', '通义', '文心一言', 'doubao', 'openai', 'notebooklm', 'trae', 'qoder', 'qoderwork', 'opencode', 'windsurf', 'codeium'] },
  { key: 'category.cloudStorage', keywords: ['onedrive', 'dropbox', 'google drive', 'icloud', '夸克网盘', '百度网盘', '阿里云盘', '城通', '坚果云', '腾讯微云'] },
  { key: 'category.communication', keywords: ['wechat', 'telegram', 'discord', 'slack', 'whatsapp', 'skype', '微信', '腾讯qq', 'qq', '钉钉', 'dingtalk', '飞书', 'lark'] },
  { key: 'category.office', keywords: ['word', 'excel', 'powerpoint', 'outlook', 'office', 'wps', 'onenote', 'notion', 'obsidian', 'evernote', 'zoom', '腾讯文档', '腾讯会议', '石墨', '语雀', '印象笔记'] },
  { key: 'category.developer', keywords: ['visual studio', 'vscode', 'idea', 'pycharm', 'webstorm', 'goland', 'rider', 'clion', 'rustrover', 'github desktop', 'sourcetree', 'fork', 'iterm', 'docker', 'postman', 'navicat', 'datagrip', 'mongodb compass', 'finalshell', 'xshell', 'xftp', 'putty', 'tabby', 'android studio', 'anaconda', 'miniconda', 'conda', 'jupyter', 'python', 'idle', 'git bash', 'git cmd', 'git gui', 'node.js', 'nodejs', 'npm', 'pnpm', 'yarn', 'inno setup', 'wsl', 'vmware', 'virtualbox', 'codespaces', '配置工具', 'devtoys'] },
  { key: 'category.designCreate', keywords: ['photoshop', 'illustrator', 'premiere', 'figma', 'sketch', 'lightroom', 'after effects', 'adobe xd', 'indesign', 'blender', 'autocad', 'autodesk', 'capcut', '剪映', 'davinci', 'audition', 'animate'] },
  { key: 'category.media', keywords: ['vlc', 'potplayer', 'mpv', 'iina', 'youtube', 'netflix', '哔哩哔哩', 'bilibili', '腾讯视频', '爱奇艺', '优酷', '抖音', 'tiktok', 'douyin', '快手', 'windows media player'] },
  { key: 'category.music', keywords: ['spotify', 'apple music', 'kugou', '网易云音乐', 'cloudmusic', 'qq音乐', '酷狗', '酷我', '汽水音乐'] },
  { key: 'category.games', keywords: ['steam', 'epic games', 'origin', 'battle.net', 'ubisoft', 'gog', 'minecraft', 'wegame', '英雄联盟'] },
  { key: 'category.systemTools', keywords: ['administrative tools', 'this pc', '此电脑', 'system tools', 'computer management', 'component services', 'event viewer', 'resource monitor', 'performance monitor', 'registry editor', 'system configuration', 'on-screen keyboard', 'disk cleanup', 'hyper-v manager', 'windows app cert kit', 'regedit', 'taskmgr', 'task manager', 'services.msc', 'compmgmt', 'devmgmt', 'diskmgmt', 'cleanmgr', 'msconfig', 'perfmon', 'resmon', 'eventvwr', 'wf.msc', 'gpedit', 'secpol', 'lusrmgr', 'optionalfeatures', 'appwiz.cpl', 'sysdm.cpl', 'timedate.cpl', 'desk.cpl', 'inetcpl.cpl', 'windows defender', 'windows security', 'securityhealth', 'firewall', 'snippingtool', 'osk', 'magnify', 'narrator', 'mstsc', 'remote desktop', 'explorer.exe', 'file explorer', 'taskschd', 'task scheduler', 'msinfo32', 'system information', 'charmap', 'character map', 'dfrgui', 'defrag', 'recoverydrive', 'quick assist', 'quickassist', 'mdsched', 'memory diagnostic', 'psr', 'steps recorder', 'powertoys', 'power toys', 'process explorer', 'autoruns', 'sysinternals', 'graphics software', 'command prompt', 'cmd.exe', 'wt.exe', 'windows terminal', 'powershell ise', 'powershell', 'pwsh', '\\windows\\system32\\', '\\windows\\syswow64\\', 'immersivecontrolpanel', 'control panel', '控制面板', '任务管理器', '注册表', '计算机管理', '设备管理器', '磁盘管理', '磁盘清理', '服务', '事件查看器', '命令提示符', '远程桌面', '资源监视器', '系统配置', '组件服务', '本地安全策略', '文件资源管理器', '任务计划程序', '系统信息', '字符映射表', '碎片整理', '内存诊断', '快速助手', '步骤记录器', '截图工具', 'windows 工具', '安全中心', '防火墙', '系统工具', 'windows 终端', '终端', 'powershell 7', 'windows powershell'] },
  { key: 'category.utility', keywords: ['7-zip', 'winrar', 'bandizip', 'snipaste', 'pixpin', 'everything', 'utools', 'rime', 'translate', 'thunder', '迅雷', 'clash', 'flclash', 'partition master', 'driver & support assistant', 'phone link', '互联', 'calventa', '截图', '翻译', '回收站', 'recycle'] }
];

// Program names of a Linux menu, appended to their rule's keywords (mail
// clients sit in office, so "thunderbird" never reaches utility's "thunder").
export const LINUX_EXTRA_KEYWORDS = {
  'category.browser': ['chromium', 'epiphany'],
  'category.office': ['libreoffice', 'thunderbird', 'evolution'],
  'category.developer': ['codium'],
  'category.designCreate': ['gimp', 'inkscape', 'krita', 'kdenlive'],
  'category.media': ['obs', 'totem'],
  'category.music': ['rhythmbox'],
  'category.systemTools': ['gnome-terminal', 'konsole', 'xfce4-terminal', 'nautilus', 'thunar', 'gparted', 'synaptic']
};

// freedesktop categories of a desktop entry, tried before any keyword. The
// specific ones come first, then the main ones; AudioVideo, the parent of
// both audio and video, comes last so a music player stays in Music.
export const FREEDESKTOP_CATEGORY_RULES = [
  ['WebBrowser', 'category.browser'],
  ['InstantMessaging', 'category.communication'],
  ['Chat', 'category.communication'],
  ['VideoConference', 'category.communication'],
  ['Email', 'category.office'],
  ['IDE', 'category.developer'],
  ['TerminalEmulator', 'category.systemTools'],
  ['FileManager', 'category.systemTools'],
  ['Monitor', 'category.systemTools'],
  ['Archiving', 'category.utility'],
  ['Office', 'category.office'],
  ['Development', 'category.developer'],
  ['Graphics', 'category.designCreate'],
  ['Video', 'category.media'],
  ['Audio', 'category.music'],
  ['Music', 'category.music'],
  ['Game', 'category.games'],
  ['System', 'category.systemTools'],
  ['Settings', 'category.systemTools'],
  ['Utility', 'category.utility'],
  ['AudioVideo', 'category.media']
];

export function categoryRulesFor(platform) {
  if (platform !== 'linux') return APP_CATEGORY_RULES;
  return APP_CATEGORY_RULES.map((rule) => ({
    key: rule.key,
    keywords: rule.keywords.concat(LINUX_EXTRA_KEYWORDS[rule.key] || [])
  }));
}

export function ruleIndex(key) {
  return APP_CATEGORY_RULES.findIndex((rule) => rule.key === key);
}
