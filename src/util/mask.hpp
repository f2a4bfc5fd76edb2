#pragma once
// Hiding secrets (tokens) in text bound for the user, in every form text can carry them.

#include <span>
#include <string>
#include <string_view>

namespace zem {

// Returns `text` with every whole occurrence of each of `secrets` replaced by `mask`.
//
// A secret is found as given, JSON-escaped (`\/`, `\"`, `\\`, `\n`, `\u002b`, a surrogate
// pair), percent-encoded (`%2F`, `%2f`), and percent-encoded inside a JSON string; the mask
// takes the place of the whole written form. An occurrence is whole unless a letter or digit
// (or a byte of a non-ASCII character) stands right before it while the secret begins with
// one, or right after it while the secret ends with one; the neighbour is read in the same
// form as the occurrence, so "%20" or "\n" before it is a blank or a line break. Occurrences
// that follow each other directly are judged together and each masked. A short secret thus
// never turns the letters of longer words into the mask: the token "a" hides "a" in "is a
// b", not in "bad".
std::string maskSecrets(std::string_view text, std::span<const std::string> secrets, std::string_view mask);

}  // namespace zem
