#pragma once
// The rule by which a return to NORMAL goes back to the last persistent cursor shape that a
// passing shape (TALK, PICK, ...) replaced. Shapes are the ECursorShape numbers (CursorImages.h).

// NORMAL, ATTACK, TARGET, MAGIC, BUY and SELL.
bool IsPersistentCursorShape(int iShape);
// The shape a request for iRequested sets while iCurrent is shown. Leaving a persistent shape
// for another one remembers it in riRemembered; NORMAL asked while a passing shape is shown
// gives the remembered shape instead.
int  ResolveCursorShape(int iRequested, int iCurrent, int& riRemembered);
