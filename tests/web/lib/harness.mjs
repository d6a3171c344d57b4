// Shared set-up for the page tests: a static server on 127.0.0.1 for the
// page as the build assembles it (build/page: index.html, assets/app.css,
// assets/app.js), Debian's Chromium through playwright-core, and a fake host
// bridge installed before any page script runs.
//
// Pages open with a test bundle of the same modules in place of
// assets/app.js: lib/page-entry.mjs starts the page exactly as main.js does
// and hands the tests window.__page. openPage(env, { bundle: 'built' }) loads
// the shipped assets/app.js instead.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const ROOT = path.resolve(here, '../../..');
export const PAGE_DIR = path.resolve(process.env.CALVENTA_PAGE_DIR
  || path.join(process.env.CALVENTA_BUILD_DIR || path.join(ROOT, 'build'), 'page'));
export const CHROMIUM = process.env.CALVENTA_CHROMIUM || '/usr/bin/chromium';
export const ESBUILD = process.env.CALVENTA_ESBUILD || 'esbuild';
// The pinyin readings the build made next to the page.
export const PINYIN_MODULE = path.join(path.dirname(PAGE_DIR), 'page-gen', 'pinyin-readings.js');
export const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run'
];

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml'
};

// The same esbuild call as the build's, on the test entry.
function buildTestBundle() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'calventa-page-'));
  const out = path.join(dir, 'app.js');
  execFileSync(ESBUILD, [path.join(here, 'page-entry.mjs'), '--bundle', '--format=iife',
    '--log-level=warning', '--alias:calventa-pinyin-readings=' + PINYIN_MODULE, '--outfile=' + out], { stdio: ['ignore', 'inherit', 'inherit'] });
  const body = fs.readFileSync(out);
  fs.rmSync(dir, { recursive: true, force: true });
  return body;
}

export function startServer() {
  for (const file of ['index.html', 'assets/app.js', 'assets/app.css']) {
    if (!fs.existsSync(path.join(PAGE_DIR, file))) {
      throw new Error(`${path.join(PAGE_DIR, file)} is missing: build first (scripts/build), or set CALVENTA_PAGE_DIR`);
    }
  }
  const testBundle = buildTestBundle();
  // "/built/..." serves the page with the shipped script; every other path
  // the same page with the test bundle.
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let rel = decodeURIComponent(url.pathname);
    const built = rel.startsWith('/built/');
    if (built) rel = rel.slice('/built'.length);
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.resolve(PAGE_DIR, '.' + rel);
    if (!file.startsWith(PAGE_DIR + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end('not found');
      return;
    }
    const body = !built && rel === '/assets/app.js' ? testBundle : fs.readFileSync(file);
    res.writeHead(200, {
      'Content-Type': CONTENT_TYPES[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store'
    });
    res.end(body);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ server, origin: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

export function launchBrowser() {
  return chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS, headless: true });
}

export function baseState(overrides = {}) {
  return Object.assign({
    stage: 'Desktop Orb Surface',
    appMode: 'shell',
    viewMode: 'orb',
    panelPlacement: 'left',
    windowVisible: true,
    desktopIconsHidden: true,
    autoStartEnabled: false,
    trayConnected: true,
    windowReady: true,
    statusLine: '',
    statusKey: 'status.orbStandby',
    locale: 'zh-CN',
    popupWidth: 793,
    popupHeight: 423,
    orbLeft: 738,
    orbTop: 194,
    uiSizePercent: 100,
    globalHotkey: 'Ctrl+Alt+Space',
    themeMode: 'dark',
    desktop: { ready: true, items: [] },
    sidebar: { weather: { ready: false }, news: { ready: false, categories: {} } },
    sidebarSettings: { newsCategories: [] }
  }, overrides);
}

export function defaultMethods(state = baseState()) {
  return {
    GetState: { result: state },
    GetSystemLocale: { result: 'zh-CN' },
    LoadAppFolders: { result: [] },
    GetAppFoldersModifiedUnixMilli: { result: 0 },
    SaveAppFolders: { result: null },
    StartWindowDrag: { result: null }
  };
}

// Runs in the page before its scripts. Methods: {result}, {error}, {defer}, or
// {push}: as the controller's setters do, the state is pushed as an event and
// the answer is null.
function installFakeHost(config) {
  const methods = config.methods || {};
  const calls = [];
  const handlers = {};
  const pending = {};
  const copy = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));
  window.__host = { calls, handlers, pending };
  window.calventaHost = {
    platform: config.platform,
    call(method, ...args) {
      calls.push({ method, args: copy(args) });
      const spec = methods[method];
      if (!spec) return Promise.reject('method is not bound: ' + method);
      if (spec.defer) {
        return new Promise((resolve, reject) => {
          (pending[method] = pending[method] || []).push({ resolve, reject });
        });
      }
      if (Object.prototype.hasOwnProperty.call(spec, 'push')) {
        return new Promise((resolve) => setTimeout(() => {
          window.__hostEmit('calventa:state', copy(spec.push));
          resolve(null);
        }, 0));
      }
      if (Object.prototype.hasOwnProperty.call(spec, 'error')) {
        return new Promise((resolve, reject) => setTimeout(() => reject(spec.error), 0));
      }
      return new Promise((resolve) => setTimeout(() => resolve(copy(spec.result === undefined ? null : spec.result)), 0));
    },
    has(method) {
      return Object.prototype.hasOwnProperty.call(methods, method);
    },
    on(eventName, fn) {
      calls.push({ method: 'on:' + eventName, args: [] });
      (handlers[eventName] = handlers[eventName] || []).push(fn);
    }
  };
  window.__hostEmit = (eventName, arg) => {
    for (const fn of handlers[eventName] || []) fn(arg);
  };
  window.__hostSettle = (method, value, failed) => {
    const list = pending[method] || [];
    const next = list.shift();
    if (!next) throw new Error('no pending call of ' + method);
    if (failed) next.reject(value); else next.resolve(value);
  };
  if (config.storage) {
    for (const [key, value] of Object.entries(config.storage)) window.localStorage.setItem(key, value);
  }
}

// Opens the page in a fresh context. Returns helpers bound to it.
export async function openPage(env, options = {}) {
  const context = await env.browser.newContext({
    viewport: options.viewport || { width: 793, height: 423 },
    locale: options.locale || 'zh-CN',
    colorScheme: options.colorScheme || 'dark',
    deviceScaleFactor: options.deviceScaleFactor || 1,
    ...(options.timezoneId ? { timezoneId: options.timezoneId } : {})
  });
  const page = await context.newPage();
  // A controlled clock starting at options.clock; it must be in place before
  // the page starts. Tests stop it with page.clock.pauseAt once the page runs.
  if (options.clock) await page.clock.install({ time: options.clock });
  const pageErrors = [];
  const consoleMessages = [];
  const foreignRequests = [];
  page.on('pageerror', (err) => pageErrors.push(String(err)));
  page.on('console', (msg) => consoleMessages.push({ type: msg.type(), text: msg.text() }));
  page.on('request', (req) => {
    if (!req.url().startsWith(env.origin + '/')) foreignRequests.push(req.url());
  });
  const methods = options.methods || defaultMethods(options.state);
  // The platform the shell names; "windows" keeps the base texts.
  const platform = Object.prototype.hasOwnProperty.call(options, 'platform') ? options.platform : 'windows';
  // A test's own probe (options.initScript), in place before any page script.
  if (options.initScript) await page.addInitScript(options.initScript);
  await page.addInitScript(installFakeHost, { methods, storage: options.storage || null, platform });
  await page.goto(env.origin + (options.bundle === 'built' ? '/built/index.html' : '/index.html'));
  if (options.waitForStart !== false) {
    await page.waitForFunction(() => window.__page && window.__page.latestState !== null, null, { timeout: 5000 });
  }
  return {
    page,
    context,
    pageErrors,
    consoleMessages,
    foreignRequests,
    calls: () => page.evaluate(() => window.__host.calls.map((c) => c.method)),
    emit: (state) => page.evaluate((s) => window.__hostEmit('calventa:state', s), state),
    settle: (method, value, failed = false) => page.evaluate(([m, v, f]) => window.__hostSettle(m, v, f), [method, value, failed]),
    close: () => context.close()
  };
}

// One browser and one server per test file.
export function useBrowser(hooks) {
  const env = { browser: null, origin: '', server: null };
  hooks.before(async () => {
    env.server = await startServer();
    env.origin = env.server.origin;
    env.browser = await launchBrowser();
  });
  hooks.after(async () => {
    if (env.browser) await env.browser.close();
    if (env.server) await env.server.close();
  });
  return env;
}

export function rootStyle(page, name) {
  return page.evaluate((n) => document.documentElement.style.getPropertyValue(n), name);
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
