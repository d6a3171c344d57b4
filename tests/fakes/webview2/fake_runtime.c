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

#include <WebView2.h>

/* ---- the log the test reads ---- */
static CRITICAL_SECTION g_logLock;
static char* g_log;
static size_t g_logLen, g_logCap;

static void fakelog(const char* fmt, ...) {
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

static char* narrow(const wchar_t* w) {
  static char buf[4][2048];
  static int next;
  char* out = buf[next++ % 4];
  WideCharToMultiByte(CP_UTF8, 0, w ? w : L"", -1, out, 2048, NULL, NULL);
  return out;
}

static LPWSTR taskCopy(const wchar_t* s) {
  size_t n = (wcslen(s) + 1) * sizeof(wchar_t);
  LPWSTR out = CoTaskMemAlloc(n);
  memcpy(out, s, n);
  return out;
}

static HRESULT STDMETHODCALLTYPE notImplemented(void) { return E_NOTIMPL; }
static void fillVtbl(void* vtbl, size_t size) {
  void** slots = vtbl;
  for (size_t i = 0; i < size / sizeof(void*); ++i) slots[i] = (void*)notImplemented;
}
static ULONG STDMETHODCALLTYPE stackRef(void* self) { (void)self; return 1; }

/* ---- the objects ---- */
typedef struct Env { ICoreWebView2EnvironmentVtbl* lpVtbl; LONG refs; } Env;
typedef struct Controller { ICoreWebView2Controller2Vtbl* lpVtbl; LONG refs; } Controller;
typedef struct View { ICoreWebView2Vtbl* lpVtbl; LONG refs; } View;
typedef struct Response { ICoreWebView2WebResourceResponseVtbl* lpVtbl; LONG refs; IStream* content; int status; wchar_t headers[2048]; } Response;

static Env g_env;
static Controller g_controller;
static View g_view;
static HWND g_parent;
static wchar_t g_navigated[512];
static wchar_t g_origin[512];

#define HANDLERS 8
static ICoreWebView2NavigationStartingEventHandler* g_navStarting[HANDLERS];
static ICoreWebView2NavigationCompletedEventHandler* g_navCompleted[HANDLERS];
static ICoreWebView2WebMessageReceivedEventHandler* g_message[HANDLERS];
static ICoreWebView2NewWindowRequestedEventHandler* g_newWindow[HANDLERS];
static ICoreWebView2WebResourceRequestedEventHandler* g_resource[HANDLERS];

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

/* Event arguments: they live on the stack for the length of one Invoke. */
typedef struct NavArgs { ICoreWebView2NavigationStartingEventArgsVtbl* lpVtbl; const wchar_t* uri; BOOL cancel; } NavArgs;
typedef struct DoneArgs { ICoreWebView2NavigationCompletedEventArgsVtbl* lpVtbl; } DoneArgs;
typedef struct MsgArgs { ICoreWebView2WebMessageReceivedEventArgsVtbl* lpVtbl; const wchar_t* source; const wchar_t* json; } MsgArgs;
typedef struct WinArgs { ICoreWebView2NewWindowRequestedEventArgsVtbl* lpVtbl; const wchar_t* uri; BOOL handled; } WinArgs;
typedef struct Request { ICoreWebView2WebResourceRequestVtbl* lpVtbl; const wchar_t* uri; } Request;
typedef struct ResArgs { ICoreWebView2WebResourceRequestedEventArgsVtbl* lpVtbl; Request* request; ICoreWebView2WebResourceResponse* response; } ResArgs;

static ICoreWebView2NavigationStartingEventArgsVtbl g_navVtbl;
static ICoreWebView2NavigationCompletedEventArgsVtbl g_doneVtbl;
static ICoreWebView2WebMessageReceivedEventArgsVtbl g_msgVtbl;
static ICoreWebView2NewWindowRequestedEventArgsVtbl g_winVtbl;
static ICoreWebView2WebResourceRequestVtbl g_requestVtbl;
static ICoreWebView2WebResourceRequestedEventArgsVtbl g_resVtbl;

static HRESULT STDMETHODCALLTYPE navGetUri(ICoreWebView2NavigationStartingEventArgs* This, LPWSTR* out) { *out = taskCopy(((NavArgs*)This)->uri); return S_OK; }
static HRESULT STDMETHODCALLTYPE navPutCancel(ICoreWebView2NavigationStartingEventArgs* This, BOOL c) { ((NavArgs*)This)->cancel = c; return S_OK; }
static HRESULT STDMETHODCALLTYPE doneGetSuccess(ICoreWebView2NavigationCompletedEventArgs* This, BOOL* out) { (void)This; *out = TRUE; return S_OK; }
static HRESULT STDMETHODCALLTYPE msgGetSource(ICoreWebView2WebMessageReceivedEventArgs* This, LPWSTR* out) { *out = taskCopy(((MsgArgs*)This)->source); return S_OK; }
static HRESULT STDMETHODCALLTYPE msgGetJson(ICoreWebView2WebMessageReceivedEventArgs* This, LPWSTR* out) { *out = taskCopy(((MsgArgs*)This)->json); return S_OK; }
static HRESULT STDMETHODCALLTYPE winGetUri(ICoreWebView2NewWindowRequestedEventArgs* This, LPWSTR* out) { *out = taskCopy(((WinArgs*)This)->uri); return S_OK; }
static HRESULT STDMETHODCALLTYPE winPutHandled(ICoreWebView2NewWindowRequestedEventArgs* This, BOOL h) { ((WinArgs*)This)->handled = h; return S_OK; }
static HRESULT STDMETHODCALLTYPE requestGetUri(ICoreWebView2WebResourceRequest* This, LPWSTR* out) { *out = taskCopy(((Request*)This)->uri); return S_OK; }
static HRESULT STDMETHODCALLTYPE resGetRequest(ICoreWebView2WebResourceRequestedEventArgs* This, ICoreWebView2WebResourceRequest** out) { *out = (ICoreWebView2WebResourceRequest*)((ResArgs*)This)->request; return S_OK; }
static HRESULT STDMETHODCALLTYPE resPutResponse(ICoreWebView2WebResourceRequestedEventArgs* This, ICoreWebView2WebResourceResponse* r) {
  ResArgs* a = (ResArgs*)This;
  if (r) r->lpVtbl->AddRef(r);
  if (a->response) a->response->lpVtbl->Release(a->response);
  a->response = r;
  return S_OK;
}

static BOOL navigationStarts(const wchar_t* uri) {
  NavArgs args = {&g_navVtbl, uri, FALSE};
  for (int i = 0; i < HANDLERS; ++i)
    if (g_navStarting[i]) g_navStarting[i]->lpVtbl->Invoke(g_navStarting[i], (ICoreWebView2*)&g_view, (ICoreWebView2NavigationStartingEventArgs*)&args);
  fakelog("navigation %s %s", args.cancel ? "cancelled" : "allowed", narrow(uri));
  return !args.cancel;
}

static void fetch(const wchar_t* path) {
  wchar_t uri[1024];
  swprintf(uri, 1024, L"%ls%ls", g_origin, path);
  Request request = {&g_requestVtbl, uri};
  ResArgs args = {&g_resVtbl, &request, NULL};
  for (int i = 0; i < HANDLERS; ++i)
    if (g_resource[i]) g_resource[i]->lpVtbl->Invoke(g_resource[i], (ICoreWebView2*)&g_view, (ICoreWebView2WebResourceRequestedEventArgs*)&args);
  if (!args.response) {
    fakelog("resource %s unanswered", narrow(path));
    return;
  }
  Response* r = (Response*)args.response;
  char start[40] = {0};
  ULONG total = 0, got = 0;
  if (r->content) {
    LARGE_INTEGER zero = {0};
    r->content->lpVtbl->Seek(r->content, zero, STREAM_SEEK_SET, NULL);
    char buf[4096];
    while (SUCCEEDED(r->content->lpVtbl->Read(r->content, buf, sizeof buf, &got)) && got > 0) {
      if (!total) memcpy(start, buf, got < sizeof start - 1 ? got : sizeof start - 1);
      total += got;
    }
  }
  for (char* c = start; *c; ++c)
    if (*c == '\n' || *c == '\r') *c = ' ';
  fakelog("resource %s status %d bytes %lu headers [%s] start [%s]", narrow(path), r->status, total,
       narrow(r->headers), start);
  args.response->lpVtbl->Release(args.response);
}

static void pagePosts(const wchar_t* source, const wchar_t* json) {
  MsgArgs args = {&g_msgVtbl, source, json};
  for (int i = 0; i < HANDLERS; ++i)
    if (g_message[i]) g_message[i]->lpVtbl->Invoke(g_message[i], (ICoreWebView2*)&g_view, (ICoreWebView2WebMessageReceivedEventArgs*)&args);
  fakelog("page posted from %s: %s", narrow(source), narrow(json));
}

static void pageOpensWindow(const wchar_t* uri) {
  WinArgs args = {&g_winVtbl, uri, FALSE};
  for (int i = 0; i < HANDLERS; ++i)
    if (g_newWindow[i]) g_newWindow[i]->lpVtbl->Invoke(g_newWindow[i], (ICoreWebView2*)&g_view, (ICoreWebView2NewWindowRequestedEventArgs*)&args);
  fakelog("new window %s %s", args.handled ? "handled" : "not handled", narrow(uri));
}

/* What a page does once loaded, played in the shell's message loop. */
static void CALLBACK playPage(HWND hwnd, UINT msg, UINT_PTR id, DWORD time) {
  (void)hwnd; (void)msg; (void)time;
  KillTimer(NULL, id);
  if (!navigationStarts(g_navigated)) return;
  fetch(L"index.html");
  fetch(L"assets/app.js");
  fetch(L"assets/app.css?v=1");
  fetch(L"icons/0123456789abcdef.png");
  fetch(L"assets/../../secret.txt");
  fetch(L"nothing-here.txt");
  DoneArgs done = {&g_doneVtbl};
  for (int i = 0; i < HANDLERS; ++i)
    if (g_navCompleted[i]) g_navCompleted[i]->lpVtbl->Invoke(g_navCompleted[i], (ICoreWebView2*)&g_view, (ICoreWebView2NavigationCompletedEventArgs*)&done);
  fakelog("navigation completed");
  pagePosts(g_origin, L"{\"id\":1,\"text\":\"{\\\"id\\\":7,\\\"method\\\":\\\"echo\\\",\\\"args\\\":[\\\"hello\\\"]}\"}");
  pagePosts(L"https://elsewhere.example/", L"{\"id\":2,\"text\":\"{\\\"id\\\":8,\\\"method\\\":\\\"echo\\\",\\\"args\\\":[\\\"stranger\\\"]}\"}");
  pagePosts(g_origin, L"{\"id\":3,\"text\":\"{\\\"id\\\":9,\\\"method\\\":\\\"missing\\\",\\\"args\\\":[]}\"}");
  navigationStarts(L"https://example.com/elsewhere");
  navigationStarts(L"file:///C:/Windows/notepad.exe");
  pageOpensWindow(L"https://example.org/popup");
  pageOpensWindow(L"ms-settings:display");
  fakelog("page played");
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
  SetTimer(NULL, 0, 10, playPage);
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
  InitializeCriticalSection(&g_logLock);
#define FILL(v) fillVtbl(&(v), sizeof(v))
  FILL(g_envVtbl); FILL(g_controllerVtbl); FILL(g_viewVtbl); FILL(g_responseVtbl);
  FILL(g_navVtbl); FILL(g_doneVtbl); FILL(g_msgVtbl); FILL(g_winVtbl); FILL(g_requestVtbl); FILL(g_resVtbl);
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
  g_navVtbl.AddRef = (void*)stackRef; g_navVtbl.Release = (void*)stackRef; g_navVtbl.get_Uri = navGetUri; g_navVtbl.put_Cancel = navPutCancel;
  g_doneVtbl.AddRef = (void*)stackRef; g_doneVtbl.Release = (void*)stackRef; g_doneVtbl.get_IsSuccess = doneGetSuccess;
  g_msgVtbl.AddRef = (void*)stackRef; g_msgVtbl.Release = (void*)stackRef; g_msgVtbl.get_Source = msgGetSource; g_msgVtbl.get_WebMessageAsJson = msgGetJson;
  g_winVtbl.AddRef = (void*)stackRef; g_winVtbl.Release = (void*)stackRef; g_winVtbl.get_Uri = winGetUri; g_winVtbl.put_Handled = winPutHandled;
  g_requestVtbl.AddRef = (void*)stackRef; g_requestVtbl.Release = (void*)stackRef; g_requestVtbl.get_Uri = requestGetUri;
  g_resVtbl.AddRef = (void*)stackRef; g_resVtbl.Release = (void*)stackRef; g_resVtbl.get_Request = resGetRequest; g_resVtbl.put_Response = resPutResponse;
  g_env.lpVtbl = &g_envVtbl;
  g_controller.lpVtbl = &g_controllerVtbl;
  g_view.lpVtbl = &g_viewVtbl;
  return TRUE;
}
