// A JSON object with one large list field whose elements are encoded one by
// one (the inventory in the state). A receiver that holds an earlier version
// can then be sent the object's other fields and, for each element, either
// the element or a reference to the identical one it already holds.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calventa {

struct EncodedElement {
  // ASCII JSON of one object; shared with later versions while it is unchanged.
  std::shared_ptr<const std::string> json;
  // Where the JSON string text of its key lies in json; 0 length: no usable key.
  uint32_t keyPos = 0;
  uint32_t keyLen = 0;
  std::string_view key() const {
    return json && keyLen ? std::string_view(*json).substr(keyPos, keyLen) : std::string_view();
  }
};

// An element whose key is the string value of the object's top-level keyField.
EncodedElement keyedElement(std::shared_ptr<const std::string> json, std::string_view keyField);

struct ListPart {
  uint64_t version = 0;   // a new version whenever anything below differs
  std::string listField;  // the list's field in the object ("items")
  std::string keyField;   // the field that names each element ("id")
  std::string head;       // ASCII JSON object; listField is null there, keeping its place
  std::vector<EncodedElement> elements;
};

// The whole object the part stands for.
nlohmann::ordered_json wholeValue(const ListPart& part);

// What the page's bridge reads to rebuild the part named name (ASCII JSON):
//   {"part", "version"}                          the receiver holds this version
//   {"part", "version", "list", "key", "head", "elements": [...]}      whole
//   {"part", "version", "base", "list", "key", "head", "delta": [...]} changes
// A delta entry is an element object, a key string (the element of that key
// in version base), or [key, n]: that element and the n - 1 after it there.
// held is the version the receiver holds, or null when unknown.
struct PartTransport {
  std::string text;
  bool dependsOnHeld = false;  // the receiver must hold held to rebuild it
  size_t sent = 0;             // elements sent whole
  size_t referenced = 0;       // elements sent by reference
};
PartTransport encodePartTransport(std::string_view name, const ListPart& now, const ListPart* held);

}  // namespace calventa

namespace calventa {

// What a receiver holds of each part, as far as the sender knows. A push is
// counted as held at once, so later pushes build on it; when it fails, later
// pushes that built on it fail too, and the last push of a part that fails
// while depending on what the receiver held is to be sent whole again.
class PartLedger {
 public:
  struct Push {
    uint64_t id = 0;
    PartTransport transport;
  };
  // The transport of part under name: a change from what the receiver holds
  // when that is known and mayDepend, else whole. context comes back with a
  // resend (the rest of the event).
  Push push(const std::string& name, std::shared_ptr<const ListPart> part, std::string context,
            bool mayDepend = true);
  struct Resend {
    std::shared_ptr<const ListPart> part;
    std::string context;
  };
  // Push id of name did not reach the receiver. What it holds is unknown from
  // here; the part to send whole when that was the latest push of name and
  // it depended on what the receiver held (a whole one is not sent again, so
  // a receiver that refuses everything is not sent it forever).
  std::optional<Resend> failed(const std::string& name, uint64_t id, bool dependedOnHeld);
  // A new receiver (a page load): it holds nothing.
  void forget() { parts_.clear(); }

 private:
  struct Record {
    std::shared_ptr<const ListPart> part;  // of the latest push
    bool held = false;                     // false: what the receiver holds is unknown
    std::string context;
    uint64_t push = 0;
  };
  std::map<std::string, Record> parts_;
  uint64_t pushes_ = 0;
};

}  // namespace calventa
