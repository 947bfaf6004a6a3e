#include "store/StoreIndexer.h"

#include "store/FileDigest.h"
#include "store/StoreFileReader.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

std::string StoreDirectoryPrefix(const std::string& directory)
{
    std::error_code ec;
    fs::path path = fs::weakly_canonical(fs::absolute(directory, ec), ec);
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text == "/" ? text : text + "/";
}

bool CStoreIndexer::Index(const std::vector<std::string>& directories, const StoreIndexOptions& options,
    StoreIndexReport& report, std::string& message)
{
    for (const std::string& directory : directories)
        if (!IndexDirectory(directory, options, report, message))
            return false;
    return true;
}

bool CStoreIndexer::IndexDirectory(
    const std::string& directory, const StoreIndexOptions& options, StoreIndexReport& report, std::string& message)
{
    const std::string prefix = StoreDirectoryPrefix(directory);
    std::vector<std::string> paths;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(prefix, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && StoreKindOfPath(it->path().string()) != StoreFileKind::Other)
            paths.push_back(it->path().string());
    }
    if (ec) {
        message = directory + ": " + ec.message();
        return false;
    }
    std::sort(paths.begin(), paths.end());

    std::vector<StoreIndexedFile> indexed;
    if (!m_store.IndexedFiles(prefix, indexed)) {
        message = m_store.Error();
        return false;
    }
    std::map<std::string, std::vector<size_t>> byPath;
    for (size_t i = 0; i < indexed.size(); ++i)
        byPath[indexed[i].file.path].push_back(i);

    auto fail = [&](const std::string& why) {
        message = why;
        m_store.RollbackBatch();
        return false;
    };
    int inBatch = 0;
    std::set<std::string> seen;
    std::set<std::pair<bool, int64_t>> relocated;
    for (size_t index = 0; index < paths.size(); ++index) {
        const std::string& path = paths[index];
        if (options.progress)
            options.progress(path, index, paths.size());
        if (inBatch == 0 && !m_store.BeginBatch())
            return fail(m_store.Error());
        seen.insert(path);
        const StoreFileKind kind = StoreKindOfPath(path);
        auto known = byPath.find(path);
        std::string reason;
        if (known != byPath.end() && !options.verify) {
            StoreFileFacts facts;
            if (StoreStatFile(path, facts, reason)) {
                bool same = false;
                for (size_t i : known->second) {
                    StoreIndexedFile& f = indexed[i];
                    if (f.file.size == facts.size && f.file.mtime == facts.mtime
                        && f.file.state != StoreFileState::Changed) {
                        same = true;
                        if (f.file.state == StoreFileState::Missing) {
                            f.file.state = StoreFileState::Current;
                            if (!m_store.UpdateFile(f))
                                return fail(m_store.Error());
                        }
                    }
                }
                if (same) {
                    ++report.unchanged;
                    continue;
                }
            }
        }
        StoredAnalysis analysis;
        StoredTvoc reading;
        const bool read = kind == StoreFileKind::Analysis ? StoreReadAnalysisFile(path, analysis, reason)
                                                          : StoreReadTvocFile(path, reading, reason);
        if (!read) {
            ++report.failed;
            report.failedFiles.emplace_back(path, reason);
            continue;
        }
        const StoredFile& now = kind == StoreFileKind::Analysis ? analysis.file : reading.file;
        if (known != byPath.end()) {
            bool same = false;
            for (size_t i : known->second) {
                StoreIndexedFile& f = indexed[i];
                if (f.file.sha256 == now.sha256) {
                    same = true;
                    f.file.size = now.size;
                    f.file.mtime = now.mtime;
                    f.file.state = StoreFileState::Current;
                    if (!m_store.UpdateFile(f))
                        return fail(m_store.Error());
                }
            }
            if (same) {
                ++report.unchanged;
                continue;
            }
            ++report.changed;
            report.changedFiles.push_back(path);
            if (options.accept && kind == StoreFileKind::Analysis) {
                if (!m_store.Replace(analysis))
                    return fail(m_store.Error());
            } else {
                for (size_t i : known->second) {
                    StoreIndexedFile& f = indexed[i];
                    if (f.file.state == StoreFileState::Changed)
                        continue;
                    f.file.state = StoreFileState::Changed;
                    if (!m_store.UpdateFile(f))
                        return fail(m_store.Error());
                }
                if (options.accept) {
                    for (size_t i : known->second)
                        if (!m_store.RemoveTvoc(indexed[i].id))
                            return fail(m_store.Error());
                    if (m_store.AddTvoc(reading) == CResultsStore::AddResult::Failed)
                        return fail(m_store.Error());
                }
            }
        } else {
            const CResultsStore::AddResult added
                = kind == StoreFileKind::Analysis ? m_store.Add(analysis) : m_store.AddTvoc(reading);
            if (added == CResultsStore::AddResult::Failed)
                return fail(m_store.Error());
            if (added == CResultsStore::AddResult::Added) {
                ++report.added;
            } else {
                ++report.known;
                const bool tvoc = kind == StoreFileKind::Tvoc;
                const int64_t id = tvoc ? reading.id : analysis.id;
                bool moved = false;
                if (!m_store.FoundElsewhere(tvoc, id, now, moved))
                    return fail(m_store.Error());
                if (moved)
                    relocated.insert({ tvoc, id });
            }
        }
        if (++inBatch >= options.batch) {
            if (!m_store.CommitBatch())
                return fail(m_store.Error());
            inBatch = 0;
        }
    }
    if (!m_store.BeginBatch())
        return fail(m_store.Error());
    for (StoreIndexedFile& f : indexed) {
        if (seen.count(f.file.path) || relocated.count({ f.tvoc, f.id }))
            continue;
        std::error_code existsError;
        if (fs::exists(f.file.path, existsError))
            continue; // a file the walk could not classify; leave its row as it is
        if (f.file.state != StoreFileState::Missing) {
            f.file.state = StoreFileState::Missing;
            if (!m_store.UpdateFile(f))
                return fail(m_store.Error());
        }
        ++report.missing;
        report.missingFiles.push_back(f.file.path);
    }
    if (!m_store.CommitBatch())
        return fail(m_store.Error());
    return true;
}
