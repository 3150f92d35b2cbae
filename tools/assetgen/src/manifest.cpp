/*
 * Turns the bank's layers into indented JSON text, using ordered_json so that keys keep the order
 * in which they are set here.
 */
#include <nlohmann/json.hpp>

#include "bank.hpp"

namespace ulma {

std::string manifest_json() {
  nlohmann::ordered_json m;
  m["note"] =
      "Every layer is synthesised by ULMA's own asset generator; no field recording is "
      "used. Free to use with the instrument (CC0).";
  auto layers = nlohmann::ordered_json::array();
  for (const auto& l : bank_layers()) {
    nlohmann::ordered_json e;
    e["id"] = l.id;
    e["file"] = l.file;
    e["label"] = l.label;
    e["group"] = l.group;
    e["origin"] = l.origin;
    e["note"] = l.note;
    // Layers without a role get no key at all, rather than an empty string.
    if (!l.role.empty()) e["role"] = l.role;
    layers.push_back(e);
  }
  m["layers"] = layers;
  return m.dump(2) + "\n";
}

}  // namespace ulma
