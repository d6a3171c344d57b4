#include "common/list_part.h"

#include <limits>
#include <unordered_map>

namespace calventa {

namespace {

using nlohmann::ordered_json;

constexpr size_t kNone = std::numeric_limits<size_t>::max();

size_t skipSpace(std::string_view s, size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  return i;
}

// s[i] is the opening quote; the index after the closing one, or kNone.
size_t endOfString(std::string_view s, size_t i) {
  for (++i; i < s.size(); ++i) {
    if (s[i] == '\\') ++i;
    else if (s[i] == '"') return i + 1;
  }
  return kNone;
}

// The index after the value that starts at s[i], or kNone.
size_t endOfValue(std::string_view s, size_t i) {
  if (i >= s.size()) return kNone;
  if (s[i] == '"') return endOfString(s, i);
  if (s[i] != '{' && s[i] != '[') {
    while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' && s[i] != ' ') ++i;
    return i;
  }
  int depth = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      i = endOfString(s, i);
      if (i == kNone) return kNone;
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if ((c == '}' || c == ']') && --depth == 0) return i + 1;
    ++i;
  }
  return kNone;
}

std::string jsonString(std::string_view text) {
  return ordered_json(std::string(text)).dump(-1, ' ', true, ordered_json::error_handler_t::replace);
}

bool isObjectText(const std::shared_ptr<const std::string>& json) {
  if (!json) return false;
  size_t i = skipSpace(*json, 0);
  return i < json->size() && (*json)[i] == '{';
}

void appendHead(std::string& out, const ListPart& part) {
  out += ",\"list\":";
  out += jsonString(part.listField);
  out += ",\"key\":";
  out += jsonString(part.keyField);
  out += ",\"head\":";
  out += part.head.empty() ? "{}" : part.head;
}

// The elements of now that held has identical under a key held names once,
// as runs of held's order; the rest whole. False when nothing is shared or
// an element is not an object (it would read as a reference).
bool appendDelta(std::string& out, PartTransport& t, const ListPart& now, const ListPart& held) {
  std::unordered_map<std::string_view, size_t> at;
  at.reserve(held.elements.size());
  for (size_t j = 0; j < held.elements.size(); ++j) {
    std::string_view k = held.elements[j].key();
    if (k.empty()) continue;
    auto [it, added] = at.emplace(k, j);
    if (!added) it->second = kNone;  // named twice: a reference would be ambiguous
  }
  std::string entries;
  size_t runFrom = kNone, runLength = 0;
  auto separate = [&] {
    if (entries.size() > 1) entries += ',';
  };
  auto flush = [&] {
    if (!runLength) return;
    separate();
    std::string_view k = held.elements[runFrom].key();
    if (runLength == 1) {
      entries += k;
    } else {
      entries += '[';
      entries += k;
      entries += ',';
      entries += std::to_string(runLength);
      entries += ']';
    }
    runLength = 0;
  };
  entries = "[";
  for (const EncodedElement& e : now.elements) {
    if (!isObjectText(e.json)) return false;  // only objects can stand beside references
    size_t j = kNone;
    if (std::string_view k = e.key(); !k.empty()) {
      auto it = at.find(k);
      if (it != at.end()) j = it->second;
    }
    const std::string* before = j == kNone ? nullptr : held.elements[j].json.get();
    bool same = before && (before == e.json.get() || *before == *e.json);
    if (same) {
      if (runLength && runFrom + runLength == j) {
        ++runLength;
      } else {
        flush();
        runFrom = j;
        runLength = 1;
      }
      ++t.referenced;
    } else {
      flush();
      separate();
      entries += *e.json;
      ++t.sent;
    }
  }
  flush();
  entries += ']';
  if (t.referenced == 0) return false;
  out += ",\"base\":";
  out += std::to_string(held.version);
  appendHead(out, now);
  out += ",\"delta\":";
  out += entries;
  return true;
}

}  // namespace

EncodedElement keyedElement(std::shared_ptr<const std::string> json, std::string_view keyField) {
  EncodedElement e;
  e.json = std::move(json);
  if (!e.json) return e;
  std::string_view s = *e.json;
  size_t i = skipSpace(s, 0);
  if (i >= s.size() || s[i] != '{') return e;
  i = skipSpace(s, i + 1);
  while (i < s.size() && s[i] == '"') {
    size_t nameEnd = endOfString(s, i);
    if (nameEnd == kNone) return e;
    std::string_view name = s.substr(i + 1, nameEnd - i - 2);
    i = skipSpace(s, nameEnd);
    if (i >= s.size() || s[i] != ':') return e;
    i = skipSpace(s, i + 1);
    size_t valueEnd = endOfValue(s, i);
    if (valueEnd == kNone) return e;
    if (name == keyField) {
      if (s[i] == '"' && valueEnd - i <= std::numeric_limits<uint32_t>::max()) {
        e.keyPos = static_cast<uint32_t>(i);
        e.keyLen = static_cast<uint32_t>(valueEnd - i);
      }
      return e;
    }
    i = skipSpace(s, valueEnd);
    if (i >= s.size() || s[i] != ',') return e;
    i = skipSpace(s, i + 1);
  }
  return e;
}

ordered_json wholeValue(const ListPart& part) {
  ordered_json whole = part.head.empty() ? ordered_json::object() : ordered_json::parse(part.head);
  ordered_json list = ordered_json::array();
  for (const EncodedElement& e : part.elements)
    list.push_back(e.json ? ordered_json::parse(*e.json) : ordered_json());
  whole[part.listField] = std::move(list);
  return whole;
}

PartTransport encodePartTransport(std::string_view name, const ListPart& now, const ListPart* held) {
  PartTransport t;
  std::string& out = t.text;
  out = "{\"part\":";
  out += jsonString(name);
  out += ",\"version\":";
  out += std::to_string(now.version);
  if (held && held->version == now.version) {
    out += '}';
    t.dependsOnHeld = true;
    t.referenced = now.elements.size();
    return t;
  }
  if (held && held->listField == now.listField && held->keyField == now.keyField) {
    std::string delta;
    PartTransport d;
    if (appendDelta(delta, d, now, *held)) {
      out += delta;
      out += '}';
      t.dependsOnHeld = true;
      t.sent = d.sent;
      t.referenced = d.referenced;
      return t;
    }
  }
  appendHead(out, now);
  size_t size = out.size() + 16;
  for (const EncodedElement& e : now.elements) size += (e.json ? e.json->size() : 4) + 1;
  out.reserve(size);
  out += ",\"elements\":[";
  for (size_t i = 0; i < now.elements.size(); ++i) {
    if (i) out += ',';
    out += now.elements[i].json ? *now.elements[i].json : std::string("null");
  }
  out += "]}";
  t.sent = now.elements.size();
  return t;
}

PartLedger::Push PartLedger::push(const std::string& name, std::shared_ptr<const ListPart> part,
                                  std::string context, bool mayDepend) {
  Record& record = parts_[name];
  const ListPart* held = mayDepend && record.held ? record.part.get() : nullptr;
  Push p{++pushes_, encodePartTransport(name, *part, held)};
  record = Record{std::move(part), true, std::move(context), p.id};
  return p;
}

std::optional<PartLedger::Resend> PartLedger::failed(const std::string& name, uint64_t id,
                                                     bool dependedOnHeld) {
  auto it = parts_.find(name);
  if (it == parts_.end() || it->second.push != id) return std::nullopt;  // a later push decides
  it->second.held = false;
  if (!dependedOnHeld) return std::nullopt;
  return Resend{it->second.part, it->second.context};
}

}  // namespace calventa
