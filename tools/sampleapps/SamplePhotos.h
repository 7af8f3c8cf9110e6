#pragma once
// The photo library of a new device: six landscape pictures drawn here, each with its
// own clearly different dominant colour, so that choosing one shows in a preview.
#include "platform/foundation/Result.h"

#include <string>
#include <vector>

namespace sampleapps {

struct SamplePhoto {
    std::string file;        // name in /var/mobile/Media/Photos/
    double red, green, blue; // the dominant colour, 0…1
};

// Six photos: an orange sunset, a blue lagoon, a green forest, a purple lavender field,
// a yellow desert and a red poppy field.
const std::vector<SamplePhoto>& samplePhotos();

// Draws one photo (1024 × 768 pixels) and writes it as PNG.
bool writePhoto(const SamplePhoto& photo, const std::string& hostFile);
// Writes every sample photo into <root>/var/mobile/Media/Photos/, each a minute newer
// than the one before it in samplePhotos(); the error names the folder or file that
// could not be written.
foundation::Result<void> installSamplePhotos(const std::string& root);

} // namespace sampleapps
