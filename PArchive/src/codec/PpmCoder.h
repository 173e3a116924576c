// The PPM slice coder (variant G with its carry-less range coder) behind the
// PPM levels of the compressed buffer format.
//
// Coded slice: a little-endian descriptor word, (order - 1) | ((MiB - 1) << 4)
// | (6 << 12), then the range coder's bytes ending with four flush bytes. The
// model memory (MiB x 1,048,576 bytes) is obtained at the start of each call and
// released at its end. Calls are serialised by a process-wide lock, so that at
// most one model's memory (up to 256 MiB) is held at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Codes input into output with the given maximum model order (2..16) and model
// memory (1..256 MiB). Returns the coded length, descriptor included; 0 when the
// parameters are out of range, the memory cannot be had or output is too small.
size_t PpmEncodeSlice(std::span<const uint8_t> input, std::span<uint8_t> output, int maxOrder, int memoryMiB);

// Decodes one coded slice into output. Returns the number of bytes produced;
// nothing when the descriptor does not name variant G (or names order 1, which
// the model cannot run), the memory cannot be had, the data is damaged, or the
// slice would produce more than output holds.
std::optional<size_t> PpmDecodeSlice(std::span<const uint8_t> coded, std::span<uint8_t> output);
