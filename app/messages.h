// What the user is told: the program's texts, made from what the steps found.
#pragma once

#include "extractionreport.h"
#include "printcomposition.h"
#include "sourcechecks.h"

#include "framework/picture.h"

#include <string>

namespace kelvaro {

// The file of that shell path as the user knows it, for messages.
std::string displayName(const std::string &shellPath);

// Why reading the file of that shell path gave no picture, as the words that follow the file's
// name in a message ("does not exist", "is damaged or cut short"): the reading's own answer, or
// "is not a file name" for a text that names no file.
std::string unreadableReason(const std::string &shellPath,
                             const framework::PictureProblem &problem);

// Why no print can be made of a print's pictures, as a message naming the files; empty for None.
std::string printSourcesMessage(const PrintSourcesProblem &problem);

// What the user is told of an extraction: each source with something to tell, or nothing.
std::string extractionMessage(const ExtractionReport &report);

// What the user is told when the photoscope layout's two sources are not both chosen ("please
// select mpo 1", then "please select mpo 2"); empty when they are.
std::string unchosenSourcesMessage(const std::string &path1, const std::string &path2);
// The same for the loreo layout's one source: "please select mpo", or empty.
std::string unchosenSourceMessage(const std::string &path1);

// What the user is told when the print of the MPO file at shellPath could not be composed.
std::string notMadeMessage(ComposedPrint::Failure failure, const std::string &shellPath);

}  // namespace kelvaro
