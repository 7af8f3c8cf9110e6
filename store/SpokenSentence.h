#pragma once
// Saying a sentence as both deliverables say it: the extension's spoken
// notifications and the app's speech test go through here, so the test sounds
// like the notifications it stands for.
#include <string>

namespace store {

// Makes the audio session play alongside other sound and hands the sentence to a
// new synthesiser at the slowest rate. The synthesiser keeps itself and the
// utterance alive until it has spoken; audio errors are not reported (there is
// no one to tell).
void speakSentence(std::string sentence);

} // namespace store
