// The ranges dialog: the person types the plotted window of J and theta.
#pragma once

#include <cstddef>

#include "platform/pmwin.h"

// Control ids of dialog template 200.
enum : USHORT {
    IDD_RANGES_JMIN = 201,
    IDD_RANGES_JMAX = 202,
    IDD_RANGES_THETAMIN = 203,
    IDD_RANGES_THETAMAX = 204,
    IDD_RANGES_JLABEL = 105,
    IDD_RANGES_THETALABEL = 106,
    IDD_RANGES_MINLABEL = 107,
    IDD_RANGES_MAXLABEL = 108,
    IDD_RANGES_OK = 209,
    IDD_RANGES_CANCEL = 210,
    IDD_RANGES_HELP = 211,
};

// Dialog procedure; the creation parameter is the caller's ViewRanges*, which
// is written only when OK has validated every field.
MRESULT RangesDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
// The entry fields' key filter: only the characters of a decimal number pass,
// Enter asks the dialog to check the field, blanks are swallowed.
MRESULT RangeFieldProc(HWND field, ULONG msg, MPARAM mp1, MPARAM mp2);
// Puts that filter on an entry field of any dialog; Enter in the field then
// sends the dialog WM_USER with the field's id in mp1.
void subclassNumberField(HWND field);
// How a field's text reads as a number within [lower, upper].
enum class RangeText { Valid, NotANumber, OutOfRange };
// Reads text as scanf's "%lg" does (leading blanks skipped, anything after the
// number ignored); stores the value only when it is finite and within the
// limits, with -0 turned into 0. Pure, so that any text can be tried on it.
RangeText parseRangeText(const char* text, double lower, double upper, double* value);
// A value as text: with the given number of decimals when that reads back
// (with "%lg") as the value, otherwise with the fewest significant digits
// that do. A field shows its value so, with three decimals.
inline constexpr int RANGE_TEXT_CAPACITY = 40;
void formatExactValue(double value, int decimals, char* text, size_t capacity);
void formatRangeValue(double value, char (&text)[RANGE_TEXT_CAPACITY]);
// Reads a field as a number within [lower, upper]; on success rewrites it as
// formatRangeValue does and stores the value, otherwise tells the person and
// changes nothing.
BOOL CheckRangeField(HWND dialog, ULONG fieldId, double lower, double upper, double* destination);
