// The RSS decoder of sidebar/news.h on XmlLite. mingw has its header but no
// import library, so the reader is made through the DLL's exported entry.
#include <windows.h>
// windows.h first
#include <objidl.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "common/strings.h"
#include "platform/windows/wide.h"
#include "sidebar/news.h"

namespace calventa::sidebar {

namespace {

using CreateReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

CreateReader createReader() {
  static CreateReader fn = [] {
    HMODULE dll = LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!dll) dll = LoadLibraryW(L"xmllite.dll");
    return dll ? reinterpret_cast<CreateReader>(
                     reinterpret_cast<void*>(GetProcAddress(dll, "CreateXmlReader")))
               : nullptr;
  }();
  return fn;
}

template <class T>
struct Com {
  T* p = nullptr;
  ~Com() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
};

// A document type declaration with an internal subset: the only place
// entities can be declared. Only the prolog, before the first element, is
// looked at.
bool declaresEntities(std::string_view body) {
  size_t at = 0;
  while ((at = body.find('<', at)) != std::string_view::npos) {
    std::string_view rest = body.substr(at);
    if (rest.substr(0, 4) == "<!--") {
      size_t end = body.find("-->", at + 4);
      if (end == std::string_view::npos) return false;
      at = end + 3;
    } else if (rest.substr(0, 2) == "<?") {
      size_t end = body.find("?>", at + 2);
      if (end == std::string_view::npos) return false;
      at = end + 2;
    } else if (rest.substr(0, 9) == "<!DOCTYPE") {
      size_t end = body.find('>', at);
      std::string_view decl = body.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
      return decl.find('[') != std::string_view::npos;
    } else {
      return false;  // the root element
    }
  }
  return false;
}

std::string nodeText(IXmlReader* r) {
  const wchar_t* value = nullptr;
  UINT n = 0;
  if (FAILED(r->GetValue(&value, &n)) || !value) return {};
  return win::narrow(std::wstring_view(value, n));
}

std::string localName(IXmlReader* r) {
  const wchar_t* name = nullptr;
  UINT n = 0;
  if (FAILED(r->GetLocalName(&name, &n)) || !name) return {};
  return win::narrow(std::wstring_view(name, n));
}

}  // namespace

Result<FeedDocument> decodeFeed(const std::string& body) {
  if (declaresEntities(body)) return Error("entity declarations are not allowed");
  CreateReader create = createReader();
  if (!create) return Error("the XML reader (xmllite.dll) is not available");
  Com<IStream> stream;
  stream.p = SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size()));
  if (!stream.p) return Error("out of memory");
  Com<IXmlReader> reader;
  if (FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader.p), nullptr)))
    return Error("cannot create the XML reader");
  // No DTD is processed and nothing outside the document is loaded; only
  // the predefined entities and character references are expanded.
  reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
  reader->SetProperty(XmlReaderProperty_XmlResolver, 0);
  reader->SetProperty(XmlReaderProperty_MaxElementDepth, 256);

  // A plain <!DOCTYPE rss> is allowed; the reader refuses any, so it is
  // replaced by spaces first (offsets stay the same).
  std::string copy;
  if (auto d = body.find("<!DOCTYPE"); d != std::string::npos) {
    copy = body;
    size_t end = copy.find('>', d);
    if (end != std::string::npos) std::fill(copy.begin() + d, copy.begin() + end + 1, ' ');
    stream.p->Release();
    stream.p = SHCreateMemStream(reinterpret_cast<const BYTE*>(copy.data()), static_cast<UINT>(copy.size()));
    if (!stream.p) return Error("out of memory");
  }
  if (FAILED(reader->SetInput(stream.p))) return Error("cannot read the document");

  FeedDocument out;
  // Where the reader is: depth 1 is the root, 2 the channel, 3 its children,
  // 4 an item's children. Only the first channel counts, and in each parent
  // the first child of a name, as with a tree lookup.
  int depth = 0;
  bool sawRoot = false, inChannel = false, channelDone = false, haveTitle = false;
  std::string* collecting = nullptr;  // the own text of the field being read
  int collectingDepth = 0;
  bool inItem = false;
  std::set<std::string> itemFieldsSeen;
  auto fieldOf = [&](FeedItem& item, const std::string& name) -> std::string* {
    if (name == "title") return &item.title;
    if (name == "description") return &item.description;
    if (name == "link") return &item.link;
    if (name == "guid") return &item.guid;
    if (name == "pubDate") return &item.pubDate;
    return nullptr;
  };
  auto endElement = [&]() {
    if (collecting && depth == collectingDepth) collecting = nullptr;
    if (inItem && depth == 3) inItem = false;
    if (inChannel && depth == 2) {
      inChannel = false;
      channelDone = true;
    }
    --depth;
  };

  XmlNodeType type;
  HRESULT hr;
  while ((hr = reader->Read(&type)) == S_OK) {
    switch (type) {
      case XmlNodeType_Element: {
        bool empty = reader->IsEmptyElement();
        ++depth;
        std::string name = localName(reader.p);
        if (depth == 1) sawRoot = true;
        if (depth == 2 && name == "channel" && !channelDone && !inChannel) inChannel = true;
        if (inChannel && depth == 3) {
          if (name == "title" && !haveTitle) {
            haveTitle = true;
            collecting = &out.channelTitle;
            collectingDepth = 3;
          } else if (name == "item") {
            out.items.emplace_back();
            inItem = true;
            itemFieldsSeen.clear();
          }
        } else if (inItem && depth == 4 && itemFieldsSeen.insert(name).second) {
          if (std::string* f = fieldOf(out.items.back(), name)) {
            collecting = f;
            collectingDepth = 4;
          }
        }
        if (empty) endElement();
        break;
      }
      case XmlNodeType_EndElement:
        endElement();
        break;
      case XmlNodeType_Text:
      case XmlNodeType_CDATA:
        if (collecting && depth == collectingDepth) *collecting += nodeText(reader.p);
        break;
      default:
        break;
    }
  }
  if (FAILED(hr)) {
    UINT line = 0, column = 0;
    reader->GetLineNumber(&line);
    reader->GetLinePosition(&column);
    return errorf("XML error 0x%08lx at line %u, column %u", static_cast<unsigned long>(hr), line, column);
  }
  if (!sawRoot) return Error("no root element");
  return out;
}

}  // namespace calventa::sidebar
