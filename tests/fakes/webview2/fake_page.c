/* The fake runtime's page: what a page of the shell's origin does once it
 * is navigated to, played in the shell's message loop, with the event
 * arguments the shell reads. */
#include <stdio.h>
#include <wchar.h>

#include "fake_runtime.h"

#define FILL(v) fillVtbl(&(v), sizeof(v))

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
void CALLBACK FakePagePlay(HWND hwnd, UINT msg, UINT_PTR id, DWORD time) {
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

void FakePageInit(void) {
  FILL(g_navVtbl); FILL(g_doneVtbl); FILL(g_msgVtbl); FILL(g_winVtbl); FILL(g_requestVtbl); FILL(g_resVtbl);
  g_navVtbl.AddRef = (void*)stackRef; g_navVtbl.Release = (void*)stackRef; g_navVtbl.get_Uri = navGetUri; g_navVtbl.put_Cancel = navPutCancel;
  g_doneVtbl.AddRef = (void*)stackRef; g_doneVtbl.Release = (void*)stackRef; g_doneVtbl.get_IsSuccess = doneGetSuccess;
  g_msgVtbl.AddRef = (void*)stackRef; g_msgVtbl.Release = (void*)stackRef; g_msgVtbl.get_Source = msgGetSource; g_msgVtbl.get_WebMessageAsJson = msgGetJson;
  g_winVtbl.AddRef = (void*)stackRef; g_winVtbl.Release = (void*)stackRef; g_winVtbl.get_Uri = winGetUri; g_winVtbl.put_Handled = winPutHandled;
  g_requestVtbl.AddRef = (void*)stackRef; g_requestVtbl.Release = (void*)stackRef; g_requestVtbl.get_Uri = requestGetUri;
  g_resVtbl.AddRef = (void*)stackRef; g_resVtbl.Release = (void*)stackRef; g_resVtbl.get_Request = resGetRequest; g_resVtbl.put_Response = resPutResponse;
}
