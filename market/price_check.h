#pragma once
// What the quote store takes as a price. Streams, exchanges and the broker
// send numbers as text, and a misbehaving source can send anything that
// parses: an infinite or negative price, or an open so close to zero that
// the change comes out infinite (which reaches the pages as null).
#include <initializer_list>

namespace tw {

// Far above any instrument in any currency the sources quote (a bitcoin in
// won or rupiah is below 1e10), far below where arithmetic on it overflows.
inline constexpr double kMaxPrice = 1e15;

// True for a price the store keeps: a normal positive number no larger than
// kMaxPrice, a finite change, and finite other values (open, high, low,
// volume).
bool saneQuote(double price, double change, std::initializer_list<double> others = {});

}  // namespace tw
