#pragma once
// A window for the presenter's tests: it records what it is told and can
// act between the objects of a run.
#include "FormPresenter.h"
#include "TestSupport.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sxfmif::test {

// The fields of one page, the rest as a fresh window has them.
inline form::TFormFields SxfPage(const std::string& Sxf, const std::string& Out) {
    form::TFormFields f;
    f.Page = form::TPage::SxfToMif;
    f.SxfPage.Sxf = Sxf;
    f.SxfPage.Out = Out;
    return f;
}
inline form::TFormFields MifPage(const std::string& Mif, const std::string& Sxf) {
    form::TFormFields f;
    f.Page = form::TPage::MifToSxf;
    f.MifPage.Mif = Mif;
    f.MifPage.Sxf = Sxf;
    return f;
}

// The shared sheet under a name below Dir ("in/sub/b.sxf": its folders made).
inline std::string CopySheet(const TempDir& Dir, const std::string& Name) {
    const std::filesystem::path path = Dir.Path() / Name;
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(SharedSheet(), path);
    return path.string();
}


struct TFakeFormView : form::IFormView {
    std::vector<bool> RunningStates;
    std::vector<int> Progress;
    std::vector<form::TStatusLine> Statuses;
    std::vector<std::string> Errors;
    std::vector<std::vector<std::string>> ShownWarnings;
    std::vector<std::string> OpenedFolders;
    std::vector<std::vector<form::TBatchLine>> ShownResults;
    int EventCalls = 0;
    // Called from ProcessPendingEvents with the number of the call (1, 2, ...).
    std::function<void(int)> OnEvents;

    // The answer to "Заменить?", and the files each question named.
    form::TReplaceAnswer ReplaceAnswer{form::TReplaceChoice::ReplaceAll, false};
    std::vector<std::vector<std::string>> ReplaceAsked;
    std::vector<std::string> SaveNames;

    form::TReplaceAnswer AskReplace(const std::vector<std::string>& Files) override {
        ReplaceAsked.push_back(Files);
        return ReplaceAnswer;
    }
    void ShowSaveName(const std::string& Sxf) override { SaveNames.push_back(Sxf); }
    std::vector<std::string> CurrentFiles;
    void ShowCurrentFile(const std::string& Text) override { CurrentFiles.push_back(Text); }
    void SetRunning(bool Running) override { RunningStates.push_back(Running); }
    void ShowProgress(int Percent) override { Progress.push_back(Percent); }
    void ShowStatus(const form::TStatusLine& Line) override { Statuses.push_back(Line); }
    void ShowError(const std::string& Message) override { Errors.push_back(Message); }
    void ShowWarnings(const std::vector<std::string>& Warnings) override { ShownWarnings.push_back(Warnings); }
    void OpenFolder(const std::string& Folder) override { OpenedFolders.push_back(Folder); }
    void ShowResults(const std::vector<form::TBatchLine>& Lines) override { ShownResults.push_back(Lines); }
    void ProcessPendingEvents() override {
        ++EventCalls;
        if (OnEvents) OnEvents(EventCalls);
    }
};

} // namespace sxfmif::test
