#pragma once

// The window is laid out for 8-point dialog fonts (11 px at 96 dpi) of narrow faces, not the
// desktop's larger default; sets that font for the whole application.
void ApplyProgramFont();
