// Pointer 1, the program's icon (an island chain between invariant curves and
// a chaotic sea), and pointer 2, the zoom pointer (a dotted cross-hair framed
// by four corner brackets, hot spot on the cross).
#include "resources/ids.h"
#include "resources/module.h"

namespace {

// Colour key for the icon: each character of its rows is looked up here by its letter and gives a
// colour written as 0xRRGGBB. The rows use all five: k for the black frame one character wide, w
// for the white ground, r for the wavy lines, g for the scattered dots and b for the nested rings.
constexpr PointerColor iconColors[] = {
    {'k', 0x000000}, {'w', 0xffffff}, {'b', 0x0000ff}, {'r', 0xff0000}, {'g', 0x008000},
};

// Colour key for the zoom pointer: '#' is black and '.' is white, so each black stroke is edged in
// white. The rows also use spaces, which have no entry here.
constexpr PointerColor zoomColors[] = {{'#', 0x000000}, {'.', 0xffffff}};

}  // namespace

// Two entries, each an id, two numbers, a colour key and 32 rows of 32 characters. In the zoom
// pointer the centre lines alternate '#' and '.', which makes the cross-hair dotted. Its vertical
// line runs down column 15, counting from 0, and its horizontal line runs along row 16 from the
// top. The four corner brackets mirror each other about those lines.
const PointerResource MAIN_POINTERS[2] = {
    {ID_MAINWINDOW, 16, 16, iconColors,
        {
            "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
            "kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk",
            "kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk",
            "kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk",
            "kwwwwwwwwwwwwwwwwrrrrrrrrrrrrwwk",
            "krwwwwwwwwwwwwrrrwwwwwwwwwwwwrrk",
            "kwrrrrrrrrrrrrwwwwwwwwwwwwwwwwwk",
            "kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk",
            "kwwwwwwwwwwggwwwwwwwwgwwwgwwwwwk",
            "kwwgwgggwwwwwwwwwwwwwwwwwwwwwwwk",
            "kwgwwwwwwwwwwwwwwwwwwwggwwwgwwwk",
            "kwwwwwwwwwbbbbbbbbbbbbwwwwwwwgwk",
            "kwwwwwwwwbbwwwwwwwwwwbbwwwwwwwwk",
            "kwwwwwwbbwwbbbbbbbbbbwwbbwwwwwwk",
            "kwwwwwwbwwbbwbbbbbbwbbwwbwwwwwwk",
            "kwwwwwwbwwbwwbwwwwbwwbwwbwwwwwwk",
            "kwwwwwbbwwbwbbwwwwbwwbbwbwwwggwk",
            "kwggwwwbwwbbwbbbbbbwbbwwbwgwwwwk",
            "kwwwwwwbbwwbbbbbbbbbbwwbbwwwwgwk",
            "kwwwgwgwwbbwwwwwwwwwwbbwwwwwwwwk",
            "kwgwwwgwwwbbbbbbbbbbbbwwwwwwwgwk",
            "kwgwwwwwgwwwwwwwwwwwwwwggwwwwwwk",
            "kwwwwwwwwwwwwwgwwwwwwwwwwwwwwwwk",
            "kwwwgwgwgwwwwgwwwwwgwwwwwwwwggwk",
            "kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk",
            "kwwwwwwwwwwwwwwwwrrrrrrrrrrrrwwk",
            "krwwwwwwwwwwwwrrrwwwwwwwwwwwwrrk",
            "kwrrrrrrrrrrrrwwwwwwwwwwwwwwwwwk",
            "kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk",
            "kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk",
            "kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk",
            "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
        }},
    {ID_ZOOMPOINTER, 15, 15, zoomColors,
        {
            "              .#.               ",
            "              ...               ",
            "              .#.               ",
            "              ...               ",
            "   ........   .#.   ........    ",
            "   .######.   ...   .######.    ",
            "   .#......   .#.   ......#.    ",
            "   .#.        ...        .#.    ",
            "   .#.        .#.        .#.    ",
            "   .#.        ...        .#.    ",
            "   .#.        .#.        .#.    ",
            "   ...        ...        ...    ",
            "              .#.               ",
            "              ...               ",
            "              .#.               ",
            "................................",
            ".#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#",
            "................................",
            "              .#.               ",
            "              ...               ",
            "              .#.               ",
            "   ...        ...        ...    ",
            "   .#.        .#.        .#.    ",
            "   .#.        ...        .#.    ",
            "   .#.        .#.        .#.    ",
            "   .#.        ...        .#.    ",
            "   .#......   .#.   ......#.    ",
            "   .######.   ...   .######.    ",
            "   ........   .#.   ........    ",
            "              ...               ",
            "              .#.               ",
            "              ...               ",
        }},
};
