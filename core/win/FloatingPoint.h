// The floating-point exceptions of a thread that runs the plug-in's code.
#pragma once

// Masks all six floating-point exceptions (invalid operation, denormalised
// operand, zero divide, overflow, underflow, precision) when any of them is
// unmasked, so that a calculation answers infinity or NaN instead of raising a
// structured exception; the other bits of the control word keep their values.
void MaskFloatingPointExceptions() noexcept;
