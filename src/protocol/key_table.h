#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/pc_keyboard.h"

namespace nightjar::protocol {

// A sequence and the PC key and modifiers it stands for, in the PC's names.
struct KeySequence {
  std::string bytes;
  console::KeyId key;
  std::uint8_t modifiers;
};

// Every known key sequence, template rows expanded, sorted by bytes.
std::span<const KeySequence> keySequences();

enum class Match : std::uint8_t {
  Found,     // `sequence` is a prefix of the input (the rest of the input follows it)
  Partial,   // the input is a proper prefix of at least one sequence: wait for more
  NotFound,  // no sequence starts the input, nor could one
};
struct Lookup {
  Match match = Match::NotFound;
  const KeySequence* sequence = nullptr;
};

// Finds the sequence that begins `input`. No sequence is a prefix of another, so at most one can.
Lookup lookupKeySequence(std::string_view input);

}  // namespace nightjar::protocol
