#pragma once
// Small MIF/MID pairs for the reader and conversion tests.
#include "TestSupport.h"

#include "mif/uMidParser.h"

#include <string>
#include <vector>

namespace sxfmif::test {

// A MIF header with the given column lines ("name Type") and delimiter line.
inline std::string MifHeader(const std::vector<std::string>& columns, const std::string& delimiterLine = "Delimiter \",\"",
                             const std::string& charset = "WindowsCyrillic") {
    std::string s = "Version 300\nCharset \"" + charset + "\"\n" + delimiterLine +
                    "\nCoordSys Earth Projection 1, 104\nColumns " + std::to_string(columns.size()) + "\n";
    for (const auto& c : columns) s += "  " + c + "\n";
    return s + "Data\n\n";
}

// Records every notification of a reader.
struct MifRecorder : TMifObjectReceiver {
    std::vector<TMifObject> objects;
    std::vector<int> percents;                 // Percent of every call
    std::vector<bool> announcements;           // true for the call before the first object
    std::vector<std::string> warnings;
    void MifWarning(const std::string& Text) override { warnings.push_back(Text); }
    void MifObjectsBegin(int Percent) override {
        percents.push_back(Percent);
        announcements.push_back(true);
    }
    void MifObject(const TMifObject& Obj, int Percent) override {
        percents.push_back(Percent);
        announcements.push_back(false);
        objects.push_back(Obj);
    }
};

// Writes NAME.mif and NAME.mid into dir and returns the MIF path.
inline std::string WritePair(const TempDir& dir, const std::string& mif, const std::string& mid,
                             const std::string& name = "t") {
    WriteText(dir.File(name + ".mif"), mif);
    WriteText(dir.File(name + ".mid"), mid);
    return dir.File(name + ".mif");
}

// Reads a pair with a recording receiver.
inline MifRecorder ReadPair(const std::string& mif, const std::string& mid, bool toRadians = false,
                            std::vector<TSiteSem>* columns = nullptr) {
    TempDir dir;
    const std::string path = WritePair(dir, mif, mid);
    MifRecorder rec;
    TMifReader reader(&rec);
    reader.ToRadians = toRadians;
    if (columns) {
        reader.ReadMifHeader(path);
        *columns = reader.Columns;
    }
    reader.ReadMif(path);
    return rec;
}

} // namespace sxfmif::test
