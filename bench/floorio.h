// File input and output for the floors of the benchmarks: what a program that calls
// libjpeg-turbo directly would do around it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kelvarobench {

// Whole-file read; throws std::runtime_error when the file cannot be read.
std::vector<unsigned char> readWhole(const std::string &path);
// Writes the bytes and fsyncs them, as the program's save does; throws std::runtime_error.
void writeDurably(const std::string &path, const unsigned char *data, size_t size);
// Writes the bytes to a new file in path's folder, fsyncs it and renames it to path, as the
// program's save does; throws std::runtime_error, leaving no new file behind.
void replaceDurably(const std::string &path, const unsigned char *data, size_t size);

}  // namespace kelvarobench
