#pragma once
// The inputs of a batch: folders expanded into their files, inputs named
// twice taken once, the outputs named after the inputs (mirroring the input
// tree below an output folder), and the jobs that would write the same
// output refused. The command line and the window list their batches alike.
#include <cstdint>
#include <string>
#include <vector>

namespace sxfmif {

struct TBatchJob {
    std::string Input;
    std::string RelativeFolder; // below the folder given ("" for a file given itself)
    std::string Output;         // the output's name, which two jobs must not share
    std::uint64_t Size = 0;
    std::string Refusal;        // non-empty: not converted, for this reason
};

// The files named: files as given, folders replaced by their files with the
// extension ext (any letter case), descending into subfolders when
// recursive. A folder given without recursive takes the files directly
// inside it. Inputs named twice are taken once.
std::vector<TBatchJob> ListInputs(const std::vector<std::string>& inputs, const std::string& ext, bool recursive);

// Marks every job whose output another job would also write.
void RefuseSharedOutputs(std::vector<TBatchJob>& jobs);

// The MIF file a job writes: the input's name with .mif in the output
// folder root (at the input's place below a folder given), or beside the
// input when root is empty.
std::string BatchMifOutput(const TBatchJob& job, const std::string& root);

// The SXF file a job writes: output itself when it names a file, else the
// input's name with .sxf in the output folder (at the input's place below a
// folder given), or beside the input when output is empty.
std::string BatchSxfOutput(const TBatchJob& job, const std::string& output, bool outputIsFolder);

// The key two names of one file share: absolute, without "." and "..", and
// on Windows in one letter case.
std::string SameFileKey(const std::string& name);

} // namespace sxfmif
