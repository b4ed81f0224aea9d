#pragma once
// Readable key events in test failures: "Press 'a'", "Release U+00A7".

#include <ostream>

#include "module/treadgrid/key_events.hpp"
#include "text/utf8.hpp"

inline void PrintTo(const KeyEvent& event, std::ostream* out) {
    *out << (event.kind == KeyEvent::Kind::Press ? "Press '" : "Release '")
         << utf8_encode(event.key) << "'";
}
