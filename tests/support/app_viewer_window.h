#pragma once

#include "windows/window_record.h"

namespace rorodir {

// The application's viewer window: rows 3-23, columns 2-78; 19 text rows of
// 73 characters at columns 4-76, arrows at columns 75 and 76 of row 23.
inline WindowRecord AppViewerWindow() {
  WindowRecord w;
  w.top = 3;
  w.left = 2;
  w.bottom = 23;
  w.right = 78;
  w.frameStyle = 1;
  w.titlePos = 2;
  w.closeBox = 0;
  w.shadowType = 2;
  w.shadowAttr = 7;
  w.fillAttr = 7;
  w.frameAttr = 15;
  w.titleAttr = 3;
  return w;
}

}  // namespace rorodir
