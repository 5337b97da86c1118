// The program's texts, from what the steps found.
#include "messages.h"

#include "picturenames.h"

#include "framework/folderitem.h"
#include "framework/strings.h"

#include <cstring>

namespace kelvaro {

// When the text names no folder item, the shell path itself is shown unchanged.
std::string displayName(const std::string &shellPath) {
    auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    return file ? file->NativePath() : shellPath;
}

std::string unreadableReason(const std::string &shellPath,
                             const framework::PictureProblem &problem) {
    // This check comes before the reading's answer, so a text that names no file gets this reason
    // whatever problem was reported.
    if (!framework::GetFolderItem(shellPath, framework::PathModeShell))
        return "is not a file name";
    using Problem = framework::PictureProblem;
    switch (problem.reason) {
    // None, like any value not listed here, leaves the switch and ends at the general "cannot be
    // read".
    case Problem::None:
        break;
    case Problem::Missing:
        return "does not exist";
    case Problem::NotAFile:
        return "is not a file";
    case Problem::CannotOpen:
        // strerror gives the system's own wording of the saved error number, which is shown in
        // parentheses.
        return std::string("cannot be opened (") + std::strerror(problem.systemError) + ")";
    case Problem::Empty:
        return "is empty";
    case Problem::NotAPicture:
        return "is not a JPEG picture";
    case Problem::TooLarge:
        // The division is an integer one, so the limit is rounded down to whole megapixels:
        // 120,500,000 pixels would be shown as 120.
        return "is larger than the " + std::to_string(framework::Picture::MaxPixels / 1'000'000) +
               " megapixels a picture may have";
    case Problem::UnsupportedKind:
        return "is a kind of JPEG that cannot be read (CMYK, 12-bit or lossless)";
    case Problem::Damaged:
        return "is damaged or cut short";
    case Problem::NotEnoughMemory:
        return "cannot be read: there is not enough memory";
    }
    return "cannot be read";
}

namespace {

// Why exiftool wrote no picture, as the words that follow the picture's name in a message ("does
// not exist: ..."); empty when nothing explains it.
std::string notExtractedReason(const NotExtracted &notExtracted) {
    // Unexplained answers empty text, which tells the callers to fall back to the reading's own
    // reason.
    switch (notExtracted.cause) {
    case NotExtracted::Unexplained:
        break;
    case NotExtracted::FolderNotWritable:
        return "does not exist: exiftool cannot write into " + notExtracted.place + " (" +
               std::strerror(notExtracted.systemError) + ")";
    case NotExtracted::OnePictureOnly:
        return "does not exist: " + notExtracted.place + " holds one picture only, not a stereo pair";
    }
    return "";
}

// The names of these files, each on a line of its own.
std::string nameLines(const std::vector<std::string> &shellPaths) {
    std::string names;
    for (const std::string &path : shellPaths)
        names += '\n' + displayName(path);
    return names;
}

// The same, a name that is there already not repeated (two shell paths may name one file).
std::string distinctNameLines(const std::vector<std::string> &shellPaths) {
    std::string names;
    for (const std::string &path : shellPaths)
        if (names.find('\n' + displayName(path)) == std::string::npos)
            names += '\n' + displayName(path);
    return names;
}

// Each unread picture with why it gave none, then each MPO file of a missing one that gives no
// picture of its own, each line once.
std::string unreadableLines(const PrintSourcesProblem &problem) {
    std::string reasons, mpoReasons;
    for (const UnreadableFile &picture : problem.pictures) {
        const std::string notExtracted = notExtractedReason(picture.notExtracted);
        // When the extraction explains why a picture is missing, that explanation replaces the
        // reading's reason for it.
        reasons += '\n' + displayName(picture.shellPath) + " " +
                   (notExtracted.empty() ? unreadableReason(picture.shellPath, picture.problem)
                                         : notExtracted);
    }
    // MPO lines are gathered apart from the picture lines and placed after all of them; a line
    // that is identical to one already gathered is added only once.
    for (const UnreadableFile &mpo : problem.mpoFiles) {
        const std::string line =
            '\n' + displayName(mpo.shellPath) + " " + unreadableReason(mpo.shellPath, mpo.problem);
        if (mpoReasons.find(line) == std::string::npos)
            mpoReasons += line;
    }
    return reasons + mpoReasons;
}

}  // namespace

std::string printSourcesMessage(const PrintSourcesProblem &problem) {
    // Each cause opens with its own sentence, followed by the file names, one per line; None
    // breaks out of the switch and answers empty text.
    switch (problem.cause) {
    case PrintSourcesProblem::None:
        break;
    case PrintSourcesProblem::StillExtracting:
        // Only this case drops repeated names, since the two shell paths of a photoscope print may
        // name one file; the other cases list every path.
        return "exiftool is still extracting the pictures of these files; please wait until it has "
               "finished, then try again:" + distinctNameLines(problem.files);
    case PrintSourcesProblem::NotYetExtracted:
        return "These pictures do not exist yet: \"exiftool list\" is still extracting the files "
               "of the list. Please wait until it has finished, then try again:" +
               nameLines(problem.files);
    case PrintSourcesProblem::Missing:
        return "These pictures could not be read; please run exiftool first:" +
               nameLines(problem.files);
    case PrintSourcesProblem::Unreadable:
        return "These pictures could not be read:" + unreadableLines(problem);
    case PrintSourcesProblem::MixedPairs:
        return "These pictures are not those of their MPO file, while the other picture of their "
               "pair is, so the print would pair two different photos; please move them away and "
               "run exiftool again:" + nameLines(problem.files);
    }
    return "";
}

namespace {

// Why a picture of an extraction cannot be used, as the line that names it.
std::string extractedPictureLine(const ExtractionReport::Picture &picture) {
    // The reading's reason is the default; a non-empty extraction cause replaces it.
    std::string why = unreadableReason(picture.shellPath, picture.problem);
    if (std::string cause = notExtractedReason(picture.notExtracted); !cause.empty())
        why = std::move(cause);
    const char *const moveItAway = " Please move it away and run exiftool again.";
    const std::string name = displayName(picture.shellPath);
    // A plain line is given when the picture was not in the way, or when its reason starts with
    // "does not exist"; otherwise position 0 says the old file was left in place, and any other
    // position says exiftool was ended while writing it.
    if (!picture.inTheWay || why.find("does not exist") == 0)
        return '\n' + name + " " + why + ".";
    if (picture.position == 0)
        return '\n' + name + " was not replaced: it existed already and " + why + "." + moveItAway;
    return '\n' + name + " existed already and " + why +
           ": exiftool was ended while it wrote it." + moveItAway;
}

std::string extractedSourceMessage(const ExtractionReport::Source &source) {
    std::string pictures;
    for (const ExtractionReport::Picture &picture : source.pictures)
        pictures += extractedPictureLine(picture);
    // This single line replaces all the picture lines gathered above, and it names the source's
    // first picture, at index 0.
    if (source.rightOfAnotherPhoto)
        pictures = '\n' + displayName(pictureShellPath(source.shellPath, 0)) +
                   " was not replaced: it existed already and is not the first picture of " +
                   displayName(source.shellPath) +
                   ", so it shows another photo. Please move it away and run exiftool again.";
    std::string part =
        "The pictures of " + displayName(source.shellPath) + " could not be extracted.";
    const ExtractionReport::Ending &ending = source.ending;
    // A missing exiftool returns at once, so no timeout, signal, picture lines or exiftool errors
    // follow this sentence.
    if (ending.exiftoolMissing)
        return part + " exiftool is not installed or cannot be found: please install it first.";
    // A timeout is reported in preference to a signal, so only one of the two is shown; with
    // timeOutSeconds 30 the line reads "stopped after 30 s".
    if (ending.timedOut)
        part += "\nexiftool was stopped after " + framework::CStr(ending.timeOutSeconds) +
                " s without having finished.";
    else if (ending.signal != 0)
        part += "\nexiftool was ended by signal " + framework::CStr(ending.signal) + ".";
    part += pictures;
    if (!ending.errors.empty())
        part += "\nexiftool says: " + ending.errors;
    return part;
}

}  // namespace

std::string extractionMessage(const ExtractionReport &report) {
    std::string message;
    // Every source in the report gets its own block, with a blank line between blocks; a report
    // with no sources gives empty text.
    for (const ExtractionReport::Source &source : report.sources)
        message += (message.empty() ? "" : "\n\n") + extractedSourceMessage(source);
    return message;
}

std::string unchosenSourcesMessage(const std::string &path1, const std::string &path2) {
    // path1 is checked first, so when both paths are empty only mpo 1 is asked for.
    if (path1 == "")
        return "please select mpo 1";
    if (path2 == "")
        return "please select mpo 2";
    return "";
}

std::string unchosenSourceMessage(const std::string &path1) {
    return path1 == "" ? "please select mpo" : "";
}

std::string notMadeMessage(ComposedPrint::Failure failure, const std::string &shellPath) {
    // Both TooLarge and NotEnoughMemory name the file; any other failure value falls through to
    // the could-not-be-read text.
    if (failure == ComposedPrint::Failure::TooLarge)
        return "The print of " + displayName(shellPath) + " would be larger than the " +
               std::to_string(framework::Picture::MaxPixels / 1'000'000) +
               " megapixels a picture may have; please use smaller pictures.";
    if (failure == ComposedPrint::Failure::NotEnoughMemory)
        return "There is not enough memory for the print of " + displayName(shellPath) + ".";
    return "The pictures of " + displayName(shellPath) + " could not be read.";
}

}  // namespace kelvaro
