/* A stand-in for the WebView2 runtime, built by the tests: the SDK's loader
 * finds it through WEBVIEW2_BROWSER_EXECUTABLE_FOLDER (EBWebView\x64\ under
 * it) and calls CreateWebViewEnvironmentWithOptionsInternal. It runs no
 * page: once the shell navigates, it plays what a page would do (fetch its
 * files, post a call, follow links) and logs what the shell answered. Slots
 * it does not play answer E_NOTIMPL. Written against the SDK's own C
 * interfaces, so the vtable layout is the header's. */
#include <windows.h>
#include <objbase.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "fake_runtime.h"

/* ---- the log the test reads ---- */
static CRITICAL_SECTION g_logLock;
static char* g_log;
static size_t g_logLen, g_logCap;

void fakelog(const char* fmt, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(line, sizeof line - 1, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  if (n > (int)sizeof line - 2) n = (int)sizeof line - 2;
  line[n++] = '\n';
  EnterCriticalSection(&g_logLock);
  if (g_logLen + n + 1 > g_logCap) {
    g_logCap = (g_logLen + n + 1) * 2;
    g_log = realloc(g_log, g_logCap);
  }
  memcpy(g_log + g_logLen, line, n);
  g_logLen += n;
  g_log[g_logLen] = 0;
  LeaveCriticalSection(&g_logLock);
}

__declspec(dllexport) int FakeWebView2Log(char* out, int size) {
  EnterCriticalSection(&g_logLock);
  int n = (int)g_logLen;
  if (out && size > 0) {
    int c = n < size - 1 ? n : size - 1;
    if (g_log) memcpy(out, g_log, c);
    out[c] = 0;
  }
  LeaveCriticalSection(&g_logLock);
  return n;
}

char* narrow(const wchar_t* w) {
  static char buf[4][2048];
  static int next;
  char* out = buf[next++ % 4];
  WideCharToMultiByte(CP_UTF8, 0, w ? w : L"", -1, out, 2048, NULL, NULL);
  return out;
}

LPWSTR taskCopy(const wchar_t* s) {
  size_t n = (wcslen(s) + 1) * sizeof(wchar_t);
  LPWSTR out = CoTaskMemAlloc(n);
  memcpy(out, s, n);
  return out;
}

HRESULT STDMETHODCALLTYPE notImplemented(void) { return E_NOTIMPL; }
void fillVtbl(void* vtbl, size_t size) {
  void** slots = vtbl;
  for (size_t i = 0; i < size / sizeof(void*); ++i) slots[i] = (void*)notImplemented;
}
ULONG STDMETHODCALLTYPE stackRef(void* self) { (void)self; return 1; }

/* ---- the objects ---- */
typedef struct Env { ICoreWebView2EnvironmentVtbl* lpVtbl; LONG refs; } Env;
typedef struct Controller { ICoreWebView2Controller2Vtbl* lpVtbl; LONG refs; } Controller;

static Env g_env;
static Controller g_controller;
View g_view;
static HWND g_parent;
wchar_t g_navigated[512];
wchar_t g_origin[512];

ICoreWebView2NavigationStartingEventHandler* g_navStarting[HANDLERS];
ICoreWebView2NavigationCompletedEventHandler* g_navCompleted[HANDLERS];
ICoreWebView2WebMessageReceivedEventHandler* g_message[HANDLERS];
ICoreWebView2NewWindowRequestedEventHandler* g_newWindow[HANDLERS];
ICoreWebView2WebResourceRequestedEventHandler* g_resource[HANDLERS];

static void keep(IUnknown** list, IUnknown* h, EventRegistrationToken* token) {
  for (int i = 0; i < HANDLERS; ++i)
    if (!list[i]) {
      h->lpVtbl->AddRef(h);
      list[i] = h;
      if (token) token->value = i + 1;
      return;
    }
}
static void dropAll(IUnknown** list) {
  for (int i = 0; i < HANDLERS; ++i)
    if (list[i]) {
      list[i]->lpVtbl->Release(list[i]);
      list[i] = NULL;
    }
}
#define KEEP(list, h, token) keep((IUnknown**)(list), (IUnknown*)(h), token)
#define DROP(list) dropAll((IUnknown**)(list))

/* Response */
static ICoreWebView2WebResourceResponseVtbl g_responseVtbl;
static HRESULT STDMETHODCALLTYPE responseQI(ICoreWebView2WebResourceResponse* This, REFIID riid, void** out) {
  if (IsEqualIID(riid, &IID_IUnknown) || IsEqualIID(riid, &IID_ICoreWebView2WebResourceResponse)) {
    *out = This;
    This->lpVtbl->AddRef(This);
    return S_OK;
  }
  *out = NULL;
  return E_NOINTERFACE;
}
static ULONG STDMETHODCALLTYPE responseAddRef(ICoreWebView2WebResourceResponse* This) { return InterlockedIncrement(&((Response*)This)->refs); }
static ULONG STDMETHODCALLTYPE responseRelease(ICoreWebView2WebResourceResponse* This) {
  Response* r = (Response*)This;
  LONG left = InterlockedDecrement(&r->refs);
  if (!left) {
    if (r->content) r->content->lpVtbl->Release(r->content);
    free(r);
  }
  return left;
}

/* Environment */
static ICoreWebView2EnvironmentVtbl g_envVtbl;
static HRESULT STDMETHODCALLTYPE envQI(ICoreWebView2Environment* This, REFIID riid, void** out) {
  if (IsEqualIID(riid, &IID_IUnknown) || IsEqualIID(riid, &IID_ICoreWebView2Environment)) {
    *out = This;
    This->lpVtbl->AddRef(This);
    return S_OK;
  }
  *out = NULL;
  return E_NOINTERFACE;
}
static ULONG STDMETHODCALLTYPE envAddRef(ICoreWebView2Environment* This) { (void)This; return InterlockedIncrement(&g_env.refs); }
static ULONG STDMETHODCALLTYPE envRelease(ICoreWebView2Environment* This) {
  (void)This;
  LONG left = InterlockedDecrement(&g_env.refs);
  if (!left) fakelog("environment released");
  return left;
}
static HRESULT STDMETHODCALLTYPE envCreateController(ICoreWebView2Environment* This, HWND parent,
                                                     ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) {
  (void)This;
  g_parent = parent;
  g_controller.refs = 1;
  g_view.refs = 1;
  fakelog("controller created for a window: %s", IsWindow(parent) ? "yes" : "no");
  HRESULT hr = done->lpVtbl->Invoke(done, S_OK, (ICoreWebView2Controller*)&g_controller);
  ((ICoreWebView2Controller*)&g_controller)->lpVtbl->Release((ICoreWebView2Controller*)&g_controller);
  return hr == S_OK ? S_OK : S_OK;
}
static HRESULT STDMETHODCALLTYPE envCreateResponse(ICoreWebView2Environment* This, IStream* content, int status,
                                                   LPCWSTR reason, LPCWSTR headers,
                                                   ICoreWebView2WebResourceResponse** out) {
  (void)This;
  (void)reason;
  Response* r = calloc(1, sizeof *r);
  r->lpVtbl = &g_responseVtbl;
  r->refs = 1;
  r->content = content;
  if (content) content->lpVtbl->AddRef(content);
  r->status = status;
  wcsncpy(r->headers, headers ? headers : L"", 2047);
  *out = (ICoreWebView2WebResourceResponse*)r;
  return S_OK;
}

static void viewReleaseOwn(void);

/* Controller */
static ICoreWebView2Controller2Vtbl g_controllerVtbl;
static HRESULT STDMETHODCALLTYPE controllerQI(ICoreWebView2Controller2* This, REFIID riid, void** out) {
  if (IsEqualIID(riid, &IID_IUnknown) || IsEqualIID(riid, &IID_ICoreWebView2Controller) ||
      IsEqualIID(riid, &IID_ICoreWebView2Controller2)) {
    *out = This;
    This->lpVtbl->AddRef(This);
    return S_OK;
  }
  *out = NULL;
  return E_NOINTERFACE;
}
static ULONG STDMETHODCALLTYPE controllerAddRef(ICoreWebView2Controller2* This) { (void)This; return InterlockedIncrement(&g_controller.refs); }
static ULONG STDMETHODCALLTYPE controllerRelease(ICoreWebView2Controller2* This) {
  (void)This;
  LONG left = InterlockedDecrement(&g_controller.refs);
  if (!left) fakelog("controller released");
  return left;
}
static HRESULT STDMETHODCALLTYPE controllerGetView(ICoreWebView2Controller2* This, ICoreWebView2** out) {
  (void)This;
  InterlockedIncrement(&g_view.refs);
  *out = (ICoreWebView2*)&g_view;
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE controllerPutBounds(ICoreWebView2Controller2* This, RECT r) { (void)This; (void)r; return S_OK; }
static HRESULT STDMETHODCALLTYPE controllerPutVisible(ICoreWebView2Controller2* This, BOOL v) { (void)This; (void)v; return S_OK; }
static HRESULT STDMETHODCALLTYPE controllerMoveFocus(ICoreWebView2Controller2* This, COREWEBVIEW2_MOVE_FOCUS_REASON r) { (void)This; (void)r; return S_OK; }
static HRESULT STDMETHODCALLTYPE controllerPutBackground(ICoreWebView2Controller2* This, COREWEBVIEW2_COLOR c) {
  (void)This;
  fakelog("default background alpha %d", c.A);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE controllerClose(ICoreWebView2Controller2* This) {
  (void)This;
  fakelog("controller closed; parent window still there: %s", IsWindow(g_parent) ? "yes" : "no");
  DROP(g_navStarting);
  DROP(g_navCompleted);
  DROP(g_message);
  DROP(g_newWindow);
  DROP(g_resource);
  /* The runtime lets go of its own web view with the controller. */
  viewReleaseOwn();
  return S_OK;
}

/* View */
static ICoreWebView2Vtbl g_viewVtbl;
static HRESULT STDMETHODCALLTYPE viewQI(ICoreWebView2* This, REFIID riid, void** out) {
  if (IsEqualIID(riid, &IID_IUnknown) || IsEqualIID(riid, &IID_ICoreWebView2)) {
    *out = This;
    This->lpVtbl->AddRef(This);
    return S_OK;
  }
  *out = NULL;
  return E_NOINTERFACE;
}
static ULONG STDMETHODCALLTYPE viewAddRef(ICoreWebView2* This) { (void)This; return InterlockedIncrement(&g_view.refs); }
static ULONG STDMETHODCALLTYPE viewRelease(ICoreWebView2* This) {
  (void)This;
  LONG left = InterlockedDecrement(&g_view.refs);
  if (!left) fakelog("web view released");
  return left;
}
static void viewReleaseOwn(void) { viewRelease((ICoreWebView2*)&g_view); }
static HRESULT STDMETHODCALLTYPE viewNavigate(ICoreWebView2* This, LPCWSTR uri) {
  (void)This;
  wcsncpy(g_navigated, uri, 511);
  /* The origin: scheme, host and the slash after them. */
  const wchar_t* host = wcsstr(uri, L"://");
  const wchar_t* slash = host ? wcschr(host + 3, L'/') : NULL;
  size_t n = slash ? (size_t)(slash - uri) + 1 : wcslen(uri);
  wcsncpy(g_origin, uri, n);
  g_origin[n] = 0;
  fakelog("navigate %s", narrow(uri));
  SetTimer(NULL, 0, 10, FakePagePlay);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE viewAddNavStarting(ICoreWebView2* This, ICoreWebView2NavigationStartingEventHandler* h, EventRegistrationToken* t) { (void)This; KEEP(g_navStarting, h, t); return S_OK; }
static HRESULT STDMETHODCALLTYPE viewAddNavCompleted(ICoreWebView2* This, ICoreWebView2NavigationCompletedEventHandler* h, EventRegistrationToken* t) { (void)This; KEEP(g_navCompleted, h, t); return S_OK; }
static HRESULT STDMETHODCALLTYPE viewAddMessage(ICoreWebView2* This, ICoreWebView2WebMessageReceivedEventHandler* h, EventRegistrationToken* t) { (void)This; KEEP(g_message, h, t); return S_OK; }
static HRESULT STDMETHODCALLTYPE viewAddNewWindow(ICoreWebView2* This, ICoreWebView2NewWindowRequestedEventHandler* h, EventRegistrationToken* t) { (void)This; KEEP(g_newWindow, h, t); return S_OK; }
static HRESULT STDMETHODCALLTYPE viewAddResource(ICoreWebView2* This, ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken* t) { (void)This; KEEP(g_resource, h, t); return S_OK; }
static HRESULT STDMETHODCALLTYPE viewAddFilter(ICoreWebView2* This, LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT c) {
  (void)This;
  fakelog("resource filter %s context %d", narrow(uri), (int)c);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE viewAddScript(ICoreWebView2* This, LPCWSTR script,
                                               ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) {
  (void)This;
  fakelog("script added before the page: bridge %s, port %s, method echo %s",
       wcsstr(script, L"window.calventaHost") ? "yes" : "no", wcsstr(script, L"window.chrome.webview") ? "yes" : "no",
       wcsstr(script, L"\"echo\"") ? "yes" : "no");
  if (done) done->lpVtbl->Invoke(done, S_OK, L"script-1");
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE viewExecuteScript(ICoreWebView2* This, LPCWSTR script,
                                                   ICoreWebView2ExecuteScriptCompletedHandler* done) {
  (void)This;
  char text[200];
  snprintf(text, sizeof text, "%s", narrow(script));
  fakelog("script run: %s", text);
  if (done) done->lpVtbl->Invoke(done, S_OK, L"1");
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE viewPostJson(ICoreWebView2* This, LPCWSTR json) {
  (void)This;
  fakelog("posted to the page: %s", narrow(json));
  return S_OK;
}

/* The loader's entry into the runtime. */
__declspec(dllexport) HRESULT WINAPI CreateWebViewEnvironmentWithOptionsInternal(
    BOOL checkRunningInstance, int runtimeType, LPCWSTR userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
  (void)checkRunningInstance; (void)runtimeType; (void)options;
  fakelog("environment for user data %s", narrow(userDataFolder));
  g_env.refs = 1;
  HRESULT hr = done->lpVtbl->Invoke(done, S_OK, (ICoreWebView2Environment*)&g_env);
  ((ICoreWebView2Environment*)&g_env)->lpVtbl->Release((ICoreWebView2Environment*)&g_env);
  return hr == S_OK ? S_OK : S_OK;
}

__declspec(dllexport) HRESULT WINAPI DllCanUnloadNow(void) { return S_FALSE; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance; (void)reserved;
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  /* The loader lets go of the module once the environment is made; the
   * runtime's objects keep it loaded, as these static ones need. */
  HMODULE self;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN, (LPCWSTR)(void*)DllMain,
                     &self);
  InitializeCriticalSection(&g_logLock);
#define FILL(v) fillVtbl(&(v), sizeof(v))
  FILL(g_envVtbl); FILL(g_controllerVtbl); FILL(g_viewVtbl); FILL(g_responseVtbl);
  FakePageInit();
  g_envVtbl.QueryInterface = envQI; g_envVtbl.AddRef = envAddRef; g_envVtbl.Release = envRelease;
  g_envVtbl.CreateCoreWebView2Controller = envCreateController;
  g_envVtbl.CreateWebResourceResponse = envCreateResponse;
  g_responseVtbl.QueryInterface = responseQI; g_responseVtbl.AddRef = responseAddRef; g_responseVtbl.Release = responseRelease;
  g_controllerVtbl.QueryInterface = controllerQI; g_controllerVtbl.AddRef = controllerAddRef;
  g_controllerVtbl.Release = controllerRelease; g_controllerVtbl.get_CoreWebView2 = controllerGetView;
  g_controllerVtbl.put_Bounds = controllerPutBounds; g_controllerVtbl.put_IsVisible = controllerPutVisible;
  g_controllerVtbl.MoveFocus = controllerMoveFocus; g_controllerVtbl.Close = controllerClose;
  g_controllerVtbl.put_DefaultBackgroundColor = controllerPutBackground;
  g_viewVtbl.QueryInterface = viewQI; g_viewVtbl.AddRef = viewAddRef; g_viewVtbl.Release = viewRelease;
  g_viewVtbl.Navigate = viewNavigate;
  g_viewVtbl.add_NavigationStarting = viewAddNavStarting; g_viewVtbl.add_NavigationCompleted = viewAddNavCompleted;
  g_viewVtbl.add_WebMessageReceived = viewAddMessage; g_viewVtbl.add_NewWindowRequested = viewAddNewWindow;
  g_viewVtbl.add_WebResourceRequested = viewAddResource; g_viewVtbl.AddWebResourceRequestedFilter = viewAddFilter;
  g_viewVtbl.AddScriptToExecuteOnDocumentCreated = viewAddScript; g_viewVtbl.ExecuteScript = viewExecuteScript;
  g_viewVtbl.PostWebMessageAsJson = viewPostJson;
  g_env.lpVtbl = &g_envVtbl;
  g_controller.lpVtbl = &g_controllerVtbl;
  g_view.lpVtbl = &g_viewVtbl;
  return TRUE;
}
