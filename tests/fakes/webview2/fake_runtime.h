/* What the fake runtime's objects (fake_runtime.c) and its page
 * (fake_page.c) share. */
#pragma once

#include <windows.h>
#include <objbase.h>

#include <WebView2.h>

typedef struct View { ICoreWebView2Vtbl* lpVtbl; LONG refs; } View;
typedef struct Response { ICoreWebView2WebResourceResponseVtbl* lpVtbl; LONG refs; IStream* content; int status; wchar_t headers[2048]; } Response;

/* One line to the log the test reads. */
void fakelog(const char* fmt, ...);
/* UTF-8 of a wide text, in one of four rotating buffers. */
char* narrow(const wchar_t* w);
/* A copy the caller frees with CoTaskMemFree, as the runtime's strings are. */
LPWSTR taskCopy(const wchar_t* s);
/* Every slot of a vtable answers E_NOTIMPL until set. */
HRESULT STDMETHODCALLTYPE notImplemented(void);
void fillVtbl(void* vtbl, size_t size);
/* AddRef and Release of objects that live on the stack. */
ULONG STDMETHODCALLTYPE stackRef(void* self);

#define HANDLERS 8
extern View g_view;
extern wchar_t g_navigated[512];
extern wchar_t g_origin[512];
extern ICoreWebView2NavigationStartingEventHandler* g_navStarting[HANDLERS];
extern ICoreWebView2NavigationCompletedEventHandler* g_navCompleted[HANDLERS];
extern ICoreWebView2WebMessageReceivedEventHandler* g_message[HANDLERS];
extern ICoreWebView2NewWindowRequestedEventHandler* g_newWindow[HANDLERS];
extern ICoreWebView2WebResourceRequestedEventHandler* g_resource[HANDLERS];

void FakePageInit(void);
void CALLBACK FakePagePlay(HWND hwnd, UINT msg, UINT_PTR id, DWORD time);
