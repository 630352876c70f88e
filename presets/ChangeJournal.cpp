#include "presets/ChangeJournal.h"

#include "engine/CheckedFileWriter.h"
#include "presets/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const juce::String header{"MORVANE-CHANGE 1"};
const juce::String journalExtension{".journal"};
const juce::String pendingExtension{".pending"};
// Far beyond any real change (an import of a whole library takes a few hundred kilobytes).
constexpr size_t maxJournalBytes = 16 * 1024 * 1024;

const char* kindNames[] = {"madeFolder", "wroteFile", "movedFile", "trashedFile"};

// Paths go into tab-separated lines, so the few characters that would break a line are escaped.
juce::String escaped(const juce::String& text)
{
    return text.replace("%", "%25").replace("\t", "%09").replace("\n", "%0A").replace("\r", "%0D");
}

juce::String unescaped(const juce::String& text)
{
    return text.replace("%0D", "\r").replace("%0A", "\n").replace("%09", "\t").replace("%25", "%");
}

juce::String checksumOf(const juce::String& text)
{
    return juce::String::toHexString(static_cast<juce::int64>(ChangeJournal::hashOf(text.toRawUTF8(), text.getNumBytesAsUTF8())));
}

bool writeAll(int fd, const juce::String& text)
{
    const auto* data = text.toRawUTF8();
    auto left = text.getNumBytesAsUTF8();
    while (left > 0)
    {
        const auto n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

juce::File fileFrom(const juce::String& field)
{
    const auto path = unescaped(field);
    return path.isEmpty() ? juce::File() : juce::File(path);
}

// The steps of a journal's text; false when it is not a journal of ours.
bool parse(const juce::String& text, ChangeJournal::Abandoned& journal)
{
    auto lines = juce::StringArray::fromTokens(text, "\n", "");
    // A last line without its line end was cut short, as is a last empty token after one.
    const bool complete = text.endsWithChar('\n');
    if (lines.isEmpty() || lines[0] != header)
        return false;

    for (int i = 1; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        if (i == lines.size() - 1 && (!complete || line.isEmpty()))
            break;
        const int lastTab = line.lastIndexOfChar('\t');
        if (lastTab < 0 || checksumOf(line.substring(0, lastTab)) != line.substring(lastTab + 1))
            break; // torn: the step it describes was never taken

        const auto fields = juce::StringArray::fromTokens(line.substring(0, lastTab), "\t", "");
        if (fields.size() == 1 && fields[0] == "commit")
        {
            journal.committed = true;
            continue;
        }
        if (fields.size() != 7 || fields[0] != "step")
            return false;

        ChangeJournal::Step step;
        int kind = 0;
        while (kind < 4 && fields[1] != kindNames[kind])
            ++kind;
        if (kind == 4)
            return false;
        step.kind = static_cast<ChangeJournal::Kind>(kind);
        step.existed = fields[2] == "1";
        step.hash = static_cast<juce::uint64>(fields[3].getHexValue64());
        step.file = fileFrom(fields[4]);
        step.other = fileFrom(fields[5]);
        step.temporary = fileFrom(fields[6]);
        journal.steps.add(step);
    }
    return true;
}

bool sameFile(int fd, const juce::File& file)
{
    struct stat open
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &open) == 0 && ::lstat(file.getFullPathName().toRawUTF8(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// The journal's file opened and locked, while it is a regular file, its process is gone and it is
// still in place; else -1, with `other` set when it is not a regular file.
int lockAbandoned(const juce::File& file, bool& other)
{
    const int fd = openRegularFile(file, O_RDONLY, other);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameFile(fd, file))
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether a folder of ours lies at the journal folder's name. What lies there and is no folder (a
// link of any kind, a file, a FIFO, a device) is never followed or opened: it is set aside, with
// `stuck` set when it cannot be moved.
bool isOwnFolder(const juce::File& folder, bool& stuck)
{
    const auto kind = kindAt(folder.getFullPathName().toRawUTF8());
    stuck = kind != 0 && kind != S_IFDIR && setAside(folder) == SetAside::stuck;
    return kind == S_IFDIR;
}

// The entries of the folder with names ending so, whatever they are (links included, never
// followed).
juce::Array<juce::File> entriesNamed(const juce::File& folder, const juce::String& extension)
{
    return folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*" + extension,
                                 juce::File::FollowSymlinks::no);
}
} // namespace

ChangeJournal::ChangeJournal(juce::File f, int folder, int d, bool made)
    : file(std::move(f)), folderFd(folder), fd(d), madeFolder(made)
{
}

std::unique_ptr<ChangeJournal> ChangeJournal::create(const juce::File& folder, const std::function<void()>& pendingMade)
{
    if (folder == juce::File())
        return nullptr;

    // Made under a name no settler reads and locked before it takes its real one, so no other
    // instance ever sees it unlocked.
    const auto name = juce::String::toHexString(juce::Random().nextInt64()) +
                      juce::String::toHexString(juce::Time::getHighResolutionTicks());
    const auto pending = name + pendingExtension;
    const auto journal = name + journalExtension;
    bool madeFolder = false;
    int folderFd = -1;
    int fd = -1;
    // A few tries: another instance may remove the folder it made just as this one finds it there.
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt)
    {
        bool stuck = false;
        if (!isOwnFolder(folder, stuck))
        {
            if (stuck || (::mkdir(folder.getFullPathName().toRawUTF8(), 0777) != 0 && errno != EEXIST))
                return nullptr;
            madeFolder = true;
        }
        // Entered without following a link, should one take the folder's place meanwhile.
        folderFd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folderFd < 0)
            continue;
        fd = ::openat(folderFd, pending.toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            ::close(folderFd);
    }
    if (fd < 0)
        return nullptr;

    std::unique_ptr<ChangeJournal> created(new ChangeJournal(folder.getChildFile(pending), folderFd, fd, madeFolder));
    if (pendingMade)
        pendingMade();
    // The journal's name is durable before any step relies on it, and so is the folder's.
    const bool ready = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && writeAll(fd, header + "\n") && ::fsync(fd) == 0 &&
                       ::renameat(folderFd, pending.toRawUTF8(), folderFd, journal.toRawUTF8()) == 0;
    if (!ready)
        return nullptr;
    created->file = folder.getChildFile(journal);
    const bool durable = syncFolder(folder) && (!madeFolder || syncFolder(folder.getParentDirectory()));
    return durable ? std::move(created) : nullptr;
}

ChangeJournal::~ChangeJournal()
{
    if (!kept)
        ::unlinkat(folderFd, file.getFileName().toRawUTF8(), 0);
    ::close(fd);
    ::close(folderFd);
    // Left only while empty: a journal of another instance keeps it.
    if (madeFolder)
        file.getParentDirectory().deleteFile();
}

bool ChangeJournal::appendLine(const juce::String& fields)
{
    const auto line = fields + "\t" + checksumOf(fields) + "\n";
    return writeAll(fd, line) && ::fsync(fd) == 0;
}

bool ChangeJournal::append(const Step& step)
{
    juce::StringArray fields;
    fields.add("step");
    fields.add(kindNames[static_cast<int>(step.kind)]);
    fields.add(step.existed ? "1" : "0");
    fields.add(juce::String::toHexString(static_cast<juce::int64>(step.hash)));
    for (const auto* named : {&step.file, &step.other, &step.temporary})
        fields.add(escaped(named->getFullPathName()));
    return appendLine(fields.joinIntoString("\t"));
}

bool ChangeJournal::markCommitted()
{
    return appendLine("commit");
}

void ChangeJournal::settleAbandoned(const juce::File& folder, const std::function<Settled(const Abandoned&)>& settle)
{
    // A link in the folder's place leads elsewhere: nothing there is ours, and like anything else
    // there that is no folder it is set aside.
    bool stuck = false;
    if (!isOwnFolder(folder, stuck))
        return;

    // A pending journal holds no step yet: one whose process is gone is simply removed.
    for (const auto& pending : entriesNamed(folder, pendingExtension))
    {
        bool other = false;
        if (const int fd = lockAbandoned(pending, other); fd >= 0)
        {
            pending.deleteFile();
            ::close(fd);
        }
        else if (other)
        {
            setAside(pending);
        }
    }

    for (const auto& journal : entriesNamed(folder, journalExtension))
    {
        bool other = false;
        const int fd = lockAbandoned(journal, other);
        if (fd < 0)
        {
            if (other)
                setAside(journal);
            continue;
        }

        Abandoned abandoned;
        abandoned.file = journal;
        juce::MemoryBlock bytes;
        const bool readable = readAtMost(fd, maxJournalBytes, bytes) && parse(bytes.toString(), abandoned);
        switch (readable ? settle(abandoned) : Settled::refused)
        {
        case Settled::whole:
            journal.deleteFile();
            break;
        case Settled::refused:
            setAside(journal);
            break;
        case Settled::notYet:
            break;
        }
        ::close(fd);
    }

    // Left only while empty, as a journal that made it leaves it.
    folder.deleteFile();
}

bool ChangeJournal::isBlockedAt(const juce::File& folder)
{
    const auto kind = kindAt(folder.getFullPathName().toRawUTF8());
    return kind != 0 && kind != S_IFDIR;
}

juce::uint64 ChangeJournal::hashOf(const void* data, size_t numBytes)
{
    juce::uint64 hash = 14695981039346656037ull;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < numBytes; ++i)
    {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}
