// The library's load-time initialiser: SpringBoard's loader maps the library in
// as the process starts, and the whole hook table goes in before SpringBoard
// builds its first view.
#include "extension/HookTable.h"
#include "extension/SpeechHooks.h"

__attribute__((constructor)) static void installParlumePro() {
    parlume::installHooks();
    parlume::boundSpeechBacklog();
}
