// Both builds of the correctly rounded sine and cosine's fast path, for tests
// and tools: exactSin and exactCos take the one with FMA where the processor
// has it, and the two must agree bit for bit.
#pragma once

// Whether exactSin and exactCos use the processor's FMA.
bool exactSineUsesFma();

// The build that computes the exact error of a product by Dekker's splitting.
double exactSinWithoutFma(double x);
double exactCosWithoutFma(double x);
