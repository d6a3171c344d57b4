// The RSS decoder of sidebar/news.h on pugixml.
#include <pugixml.hpp>

#include "common/strings.h"
#include "sidebar/news.h"

namespace calventa::sidebar {

namespace {

std::string_view localName(const char* name) {
  std::string_view n(name);
  auto colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

pugi::xml_node childByLocalName(pugi::xml_node parent, std::string_view name) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && localName(c.name()) == name) return c;
  return pugi::xml_node();
}

// The element's own character data, CDATA sections included.
std::string ownText(pugi::xml_node node) {
  std::string out;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
  return out;
}

std::string childText(pugi::xml_node parent, std::string_view name) {
  pugi::xml_node c = childByLocalName(parent, name);
  return c ? ownText(c) : std::string();
}

}  // namespace

Result<FeedDocument> decodeFeed(const std::string& body) {
  pugi::xml_document doc;
  // parse_doctype keeps the declaration so it can be checked; pugixml never
  // loads a DTD nor expands entities beyond the five predefined ones.
  pugi::xml_parse_result parsed =
      doc.load_buffer(body.data(), body.size(), pugi::parse_default | pugi::parse_doctype);
  if (!parsed)
    return errorf("%s at offset %lld", parsed.description(),
                  static_cast<long long>(parsed.offset));
  for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_doctype && std::string_view(c.value()).find('[') !=
                                              std::string_view::npos)
      return Error("entity declarations are not allowed");
  }
  pugi::xml_node root = doc.document_element();
  if (!root) return Error("no root element");

  FeedDocument out;
  pugi::xml_node channel = childByLocalName(root, "channel");
  if (!channel) return out;
  out.channelTitle = childText(channel, "title");
  for (pugi::xml_node c = channel.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || localName(c.name()) != "item") continue;
    FeedItem item;
    item.title = childText(c, "title");
    item.description = childText(c, "description");
    item.link = childText(c, "link");
    item.guid = childText(c, "guid");
    item.pubDate = childText(c, "pubDate");
    out.items.push_back(std::move(item));
  }
  return out;
}

}  // namespace calventa::sidebar
