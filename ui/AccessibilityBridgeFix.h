// Qt 6.4's AT-SPI bridge reports a new description with a reference to the
// object where AT-SPI expects the new text, and a screen reader that speaks
// what the event carries says nothing (Orca logs "bad content"); the bridge of
// 6.8 sends the text. Before 6.8 the game sends such changes itself, as the
// bridge would send them with the text: on the bridge's own connection, from
// the object's own path. Qt's own event is not sent, so a version between
// that already sends the text still reports each change once. A new board's
// tiles are not reported until the board itself shows (two events a tile
// there, 200 for the largest board, flood a screen reader that meets the tiles
// through the board anyway). Every other event goes on to the bridge
// unchanged.
//
// It leans on three of Qt's internals, none of them public API:
//  - the name of the D-Bus connection the bridge opens to the accessibility
//    bus, "a11y", on which the change is sent so that it comes from the
//    bridge's own bus name;
//  - the bridge's object-path layout, "/org/a11y/atspi/accessible/" followed
//    by QAccessible::uniqueId, and ".../root" for the application;
//  - that Qt hands an event to its bridge when no update handler is installed,
//    so the handler is taken out and put back around each event it passes on.
// If any of them moves in a Qt before 6.8, a11y_bus_tests fails: it reads
// the description events a screen reader gets, each of which must carry the
// text and come from the object described, and waits for the focus events of
// the open size list, which reach the bus only through the bridge. The widget
// tests run with no accessibility bus and never reach this code.
#pragma once

#include <QtGlobal>

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Installs the fix as Qt's accessibility update handler. Call once.
void InstallBridgeFix();
#endif
