#include <QtGlobal>

// The compiled-in assets sit in an archive member nothing else references;
// registering them here keeps the linker from dropping them.
void LoadQuintaveoResources() {
  static const bool loaded = [] {
    Q_INIT_RESOURCE(quintaveo);
    return true;
  }();
  (void)loaded;
}
