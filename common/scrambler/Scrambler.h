#pragma once

// Passwords travel and rest as scrambled text: upper-case hex of the passphrase encryptor's
// output (ScrambleCipher), a 4-character random tail and the cipher letter 'A' .. 'R'.
// The passphrase is the tail followed by the fixed text (ScramblerPassphrase), so a text
// descrambles without any other input. Plain passwords must never reach a trace line.
//
// Size queries: an output size of 0 computes only the length. A Scramble size query with
// letter 'T' draws the letter and keeps it pending for this thread's next fill call, so the
// query and the fill agree in length; call them back to back on one thread. Every successful
// fill call clears the pending letter. The output buffer must hold size + 1 bytes
// (the terminator is not counted in size).

#include <cstddef>
#include <cstdint>
#include <string>

// Letter argument of Scramble asking for a random cipher.
constexpr char kScrambleRandomLetter = 'T';

// Returns the length of the scrambled text; -1 when size is below it, when the output is null
// on a fill call, for a letter other than 'A' .. 'R' or 'T', or when the text would be longer
// than a 16-bit result can hold; 0 for a null plain text.
int16_t Scramble(const char* plain, char* out, uint16_t size, char letter);

// Returns the length of the plain text; -2 for a text shorter than 5 characters or not
// ending in 'A' .. 'R'; -1 when size is below the length, the output is null on a fill call,
// or the text does not descramble (odd or non-hex cipher text, failed key check, bad
// padding, a NUL inside the plain text). Nothing is written on failure.
int16_t Descramble(const char* scrambled, char* out, uint16_t size);

// 1 when both texts descramble to the same plain text (case-sensitive) or both are empty
// (null counts as empty); 0 otherwise, also when either text does not descramble.
int CompareScrambled(const char* first, const char* second);
int ScrambledCompare(const char* first, const char* second);

// Overwrites a text that held a password (plain or scrambled) and empties it; the writes are
// kept even when the text is dropped right after.
void WipeSecret(std::string& text);
void WipeSecret(void* data, size_t size);
