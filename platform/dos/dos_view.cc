// The process's DOS view, made at its first use.
#include "platform/dos/dos_view.h"

DosView& dos_view() {
  static DosView& view = *new DosView;
  return view;
}

void reset_dos_view() { dos_view() = DosView{}; }
