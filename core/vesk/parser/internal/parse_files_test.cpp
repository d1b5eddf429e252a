// Package loading on temporary directories.

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/vesk/parser/internal/parser_test_support.h"
#include "core/vesk/parser/internal/source_dir.h"

namespace vesk_parser::test {
namespace {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed with all
// its contents at the end; `root` is its canonical path.
class Package_Test : public Parser_Test {
protected:
    Package_Test() {
        std::string tmpl = (fs::temp_directory_path() / "vesk_parse_files_XXXXXX").string();
        const char* made = mkdtemp(tmpl.data());
        EXPECT_NE(made, nullptr);
        root_ = fs::canonical(tmpl).string();
    }
    ~Package_Test() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    std::string path(const std::string& rel) const { return root_ + "/" + rel; }

    void write(const std::string& rel, std::string_view text) const {
        fs::create_directories(fs::path(path(rel)).parent_path());
        std::ofstream out(path(rel), std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    // Diagnostics of one file: line, column and message.
    static std::vector<Short_Diag> diags_of(const std::string& file) {
        std::vector<Short_Diag> out;
        for (const Diag& d : recorded()) {
            if (d.file == file) out.push_back({d.line, d.column, d.message});
        }
        return out;
    }

    Parse_State p_ = recording_parser();
    std::string root_;
};

std::vector<std::string> keys(const vesk_ast::Package* pkg) {
    std::vector<std::string> out;
    for (const vesk_ast::Package_File& f : pkg->files) out.emplace_back(f.fullpath);
    return out;
}

TEST_F(Package_Test, OneCleanFile) {
    write("pkg/main.vesk", "// The package.\npackage demo\n\n// Trailing words.\n");
    const Package_Result r = parse_package_from_path(path("pkg"), &p_);
    ASSERT_TRUE(r.ok);
    ASSERT_NE(r.pkg, nullptr);
    EXPECT_EQ(r.pkg->name, "demo");
    EXPECT_EQ(r.pkg->fullpath, path("pkg"));
    EXPECT_EQ(r.pkg->kind, vesk_ast::Package_Kind::Normal);
    ASSERT_EQ(keys(r.pkg), (std::vector<std::string>{path("pkg/main.vesk")}));
    const vesk_ast::File* file = vesk_ast::find_file(r.pkg->files, path("pkg/main.vesk"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->pkg, r.pkg);
    EXPECT_EQ(file->fullpath, path("pkg/main.vesk"));
    EXPECT_EQ(file->syntax_error_count, 0);
    EXPECT_NE(file->docs, nullptr);
    EXPECT_EQ(file->comments.len, 2);
    EXPECT_EQ(file->node.pos, vesk_tokenizer::Pos{});
    EXPECT_TRUE(recorded().empty());
}

TEST_F(Package_Test, DefaultStateWhenNoneIsGiven) {
    write("pkg/a.vesk", "package a\n");
    const Package_Result r = parse_package_from_path(path("pkg"));
    EXPECT_TRUE(r.ok);
    ASSERT_NE(r.pkg, nullptr);
    EXPECT_EQ(r.pkg->name, "a");
}

TEST_F(Package_Test, BlankFilesAreLeftOut) {
    write("pkg/a.vesk", "package a\n");
    write("pkg/empty.vesk", "");
    write("pkg/spaces.vesk", " \t\r\n\n\v\f");
    write("pkg/unicode.vesk", "\xC2\xA0\n\xE2\x80\x83\xE3\x80\x80\xE2\x80\xA8 ");
    const Package_Result r = parse_package_from_path(path("pkg"), &p_);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(keys(r.pkg), (std::vector<std::string>{path("pkg/a.vesk")}));
}

TEST_F(Package_Test, BlankTextRecognition) {
    EXPECT_TRUE(is_blank_text(""));
    EXPECT_TRUE(is_blank_text(" \n\t\r\v\f"));
    EXPECT_TRUE(is_blank_text("\xC2\x85\xC2\xA0\xE1\x9A\x80\xE2\x80\x8A\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F"));
    EXPECT_FALSE(is_blank_text("  x "));
    EXPECT_FALSE(is_blank_text("\xEF\xBB\xBF"));       // a byte order mark is no white space
    EXPECT_FALSE(is_blank_text("\xE2\x80\x8B"));       // nor the zero-width space
    EXPECT_FALSE(is_blank_text(std::string_view("\0", 1)));
    EXPECT_FALSE(is_blank_text("\xC2"));               // cut-off encoding
}

TEST_F(Package_Test, NamesMustAgreeAndTheFirstInNameOrderWins) {
    // Byte order puts "B" before "a".
    write("pkg/a.vesk", "package ay\n");
    write("pkg/B.vesk", "package bee\n");
    write("pkg/c.vesk", "package bee\n");
    const Package_Result r = parse_package_from_path(path("pkg"), &p_);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.pkg->name, "bee");
    EXPECT_EQ(keys(r.pkg), (std::vector<std::string>{path("pkg/B.vesk"), path("pkg/a.vesk"), path("pkg/c.vesk")}));
    EXPECT_EQ(diags_of(path("pkg/a.vesk")),
              (std::vector<Short_Diag>{{1, 9, "different package name, expected 'bee', got 'ay'"}}));
    EXPECT_EQ(vesk_ast::find_file(r.pkg->files, path("pkg/a.vesk"))->syntax_error_count, 1);
    EXPECT_EQ(recorded().size(), 1u);
}

TEST_F(Package_Test, MissingPackageClause) {
    write("pkg/a.vesk", "x := 1\n");
    write("pkg/b.vesk", "package b\n");
    const Package_Result r = parse_package_from_path(path("pkg"), &p_);
    EXPECT_FALSE(r.ok);
    ASSERT_NE(r.pkg, nullptr);
    EXPECT_EQ(r.pkg->name, "b");
    EXPECT_EQ(diags_of(path("pkg/a.vesk")),
              (std::vector<Short_Diag>{{1, 1, "expected 'package', got 'identifier'"},
                                       {1, 3, "Expected a package declaration at the start of the file"}}));
    EXPECT_EQ(vesk_ast::find_file(r.pkg->files, path("pkg/a.vesk"))->syntax_error_count, 2);
}

TEST_F(Package_Test, NothingScannedIsReportedAtTheStartOfTheFile) {
    write("pkg/bom.vesk", "\xEF\xBB\xBF");
    write("pkg/nul.vesk", std::string_view("\0package x\n", 11));
    const Package_Result r = parse_package_from_path(path("pkg"), &p_);
    EXPECT_TRUE(r.ok);  // parse_file has nothing to parse in either
    const std::vector<Short_Diag> missing{{1, 1, "Expected a package declaration at the start of the file"}};
    EXPECT_EQ(diags_of(path("pkg/bom.vesk")), missing);
    std::vector<Short_Diag> nul = diags_of(path("pkg/nul.vesk"));
    ASSERT_FALSE(nul.empty());
    EXPECT_EQ(nul.back(), missing[0]);  // after the scanner's own report of the NUL
    for (const Diag& d : recorded()) EXPECT_FALSE(d.file.empty());
}

TEST_F(Package_Test, ReservedNameRuntime) {
    write("pkg/a.vesk", "package runtime\n");
    write("pkg/b.vesk", "package runtime\n");
    const Package_Result r = parse_package_from_path(path("pkg"), &p_);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.pkg->name, "runtime");
    EXPECT_EQ(short_diags(), (std::vector<Short_Diag>{{1, 9, "use of reserved package name 'runtime'"},
                                                      {1, 9, "use of reserved package name 'runtime'"}}));
}

// Changes the working directory for the guard's lifetime.
class Cwd_Guard {
public:
    explicit Cwd_Guard(const std::string& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
    ~Cwd_Guard() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

TEST_F(Package_Test, RelativePathsAreResolved) {
    write("pkg/a.vesk", "package a\n) x\n");
    Cwd_Guard cwd(root_);
    for (std::string_view rel : {std::string_view("pkg"), std::string_view("./pkg/../pkg/")}) {
        recorded().clear();
        const Package_Result r = parse_package_from_path(rel, &p_);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.pkg->fullpath, path("pkg"));
        EXPECT_EQ(keys(r.pkg), (std::vector<std::string>{path("pkg/a.vesk")}));
        ASSERT_FALSE(recorded().empty());
        for (const Diag& d : recorded()) EXPECT_EQ(d.file, path("pkg/a.vesk"));
    }
    // The empty path is the working directory.
    fs::current_path(path("pkg"));
    const Package_Result here = collect_package("");
    EXPECT_TRUE(here.ok);
    EXPECT_EQ(here.pkg->fullpath, path("pkg"));
}

TEST_F(Package_Test, PathToAFileGivesAnEmptyPackage) {
    write("a.vesk", "package a\n");
    const Package_Result r = parse_package_from_path(path("a.vesk"), &p_);
    EXPECT_TRUE(r.ok);
    ASSERT_NE(r.pkg, nullptr);
    EXPECT_EQ(r.pkg->files.len(), 0);
    EXPECT_EQ(r.pkg->fullpath, path("a.vesk"));
    EXPECT_TRUE(r.pkg->name.empty());
}

TEST_F(Package_Test, MissingDirectory) {
    const Package_Result r = parse_package_from_path(path("nowhere"), &p_);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.pkg, nullptr);
    EXPECT_FALSE(collect_package(std::string_view("pkg\0/x", 6)).ok);  // a NUL would name another path
}

TEST_F(Package_Test, SymbolicLinks) {
    write("elsewhere/real.txt", "package linked\n");
    write("pkg/a.vesk", "package linked\n");
    fs::create_directories(path("target.vesk.d"));
    fs::create_symlink(path("elsewhere/real.txt"), path("pkg/link.vesk"));
    // A link to the package directory itself loads the same files.
    fs::create_directory_symlink(path("pkg"), path("alias"));

    const Package_Result r = parse_package_from_path(path("alias"), &p_);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.pkg->fullpath, path("pkg"));
    // The linked file is recorded under its target's path.
    EXPECT_EQ(keys(r.pkg), (std::vector<std::string>{path("elsewhere/real.txt"), path("pkg/a.vesk")}));
    EXPECT_EQ(r.pkg->name, "linked");
    EXPECT_TRUE(recorded().empty());

    // A dangling link cannot be resolved: collecting fails.
    fs::create_symlink(path("gone.vesk"), path("pkg/zz.vesk"));
    const Package_Result broken = parse_package_from_path(path("pkg"), &p_);
    EXPECT_FALSE(broken.ok);
    ASSERT_NE(broken.pkg, nullptr);
    EXPECT_EQ(broken.pkg->files.len(), 2);  // the files listed before the failing entry
}

TEST_F(Package_Test, UnreadableEntriesFailTheCollection) {
    write("pkg/a.vesk", "package a\n");
    fs::create_directories(path("pkg/m.vesk"));  // a directory under a source name
    Package_Result r = parse_package_from_path(path("pkg"), &p_);
    EXPECT_FALSE(r.ok);
    ASSERT_NE(r.pkg, nullptr);
    EXPECT_EQ(keys(r.pkg), (std::vector<std::string>{path("pkg/a.vesk")}));
    // Nothing was parsed.
    EXPECT_EQ(vesk_ast::find_file(r.pkg->files, path("pkg/a.vesk"))->pkg_decl, nullptr);

    // A FIFO would block a plain open for ever; it is refused at once.
    fs::remove(path("pkg/m.vesk"));
    ASSERT_EQ(mkfifo(path("pkg/z.vesk").c_str(), 0600), 0);
    r = parse_package_from_path(path("pkg"), &p_);
    EXPECT_FALSE(r.ok);
    ASSERT_NE(r.pkg, nullptr);
    EXPECT_EQ(r.pkg->files.len(), 1);
    EXPECT_TRUE(recorded().empty());

    // A device is not a source file either.
    EXPECT_FALSE(read_source_file("/dev/null", runtime::context().allocator).ok);
    EXPECT_FALSE(read_source_file("/dev/zero", runtime::context().allocator).ok);
}

TEST_F(Package_Test, PatternCharactersInTheDirectoryNameAreOrdinary) {
    for (const char* dir : {"d[1]", "d*", "d?", "d\\x", "[a-z]"}) {
        SCOPED_TRACE(dir);
        write(std::string(dir) + "/a.vesk", "package p\n");
        const Package_Result r = parse_package_from_path(path(dir), &p_);
        EXPECT_TRUE(r.ok);
        ASSERT_NE(r.pkg, nullptr);
        EXPECT_EQ(keys(r.pkg), (std::vector<std::string>{path(std::string(dir) + "/a.vesk")}));
        EXPECT_EQ(r.pkg->name, "p");
    }
    // A directory "d1" must not be listed for "d[1]", nor "da" for "d?".
    write("x/d1/a.vesk", "package wrong\n");
    fs::create_directories(path("x/d[1]"));
    const Package_Result r = parse_package_from_path(path("x/d[1]"), &p_);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.pkg->files.len(), 0);
}

TEST_F(Package_Test, WhichEntriesAreSources) {
    write("pkg/.hidden.vesk", "package p\n");
    write("pkg/.vesk", "package p\n");
    write("pkg/a.vesk.txt", "not vesk at all\n");
    write("pkg/a.VESK", "not vesk either\n");
    write("pkg/avesk", "nor this\n");
    write("pkg/sub/inner.vesk", "package other\n");
    const Package_Result r = parse_package_from_path(path("pkg"), &p_);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(keys(r.pkg), (std::vector<std::string>{path("pkg/.hidden.vesk"), path("pkg/.vesk")}));
    EXPECT_TRUE(recorded().empty());
}

TEST_F(Package_Test, CollectThenParse) {
    write("pkg/a.vesk", "package a\n");
    const Package_Result collected = collect_package(path("pkg"));
    ASSERT_TRUE(collected.ok);
    const vesk_ast::File* file = vesk_ast::find_file(collected.pkg->files, path("pkg/a.vesk"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->src, "package a\n");
    EXPECT_EQ(file->pkg_decl, nullptr);  // collected, not parsed
    EXPECT_TRUE(collected.pkg->name.empty());
    EXPECT_TRUE(parse_package(collected.pkg, &p_));
    EXPECT_EQ(collected.pkg->name, "a");
    EXPECT_NE(file->pkg_decl, nullptr);
}

TEST_F(Package_Test, ReadsLargeFilesWhole) {
    std::string big = "package big\n";
    while (big.size() < 300000) big += "// filler comment line\n";
    write("pkg/big.vesk", big);
    const Read_Result text = read_source_file(path("pkg/big.vesk"), runtime::context().allocator);
    ASSERT_TRUE(text.ok);
    EXPECT_EQ(text.text, big);
    const Package_Result r = parse_package_from_path(path("pkg"), &p_);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(vesk_ast::find_file(r.pkg->files, path("pkg/big.vesk"))->comments.len, 1);
}

// A thread asked to stop while it reads a file finishes the read (closing the
// descriptor in a destructor) and stops at its next cancellation point after it.
TEST_F(Package_Test, AStopDuringAReadTakesEffectAfterIt) {
    write("pkg/a.vesk", "package a\n");
    struct Outcome {
        std::string file;
        bool read_returned = false;
    } outcome;
    outcome.file = path("pkg/a.vesk");
    auto reader = [](void* data) -> void* {
        auto* o = static_cast<Outcome*>(data);
        pthread_cancel(pthread_self());  // pending: acted upon at the next cancellation point
        const Read_Result r = read_source_file(o->file, runtime::heap_allocator());
        o->read_returned = r.ok && r.text == "package a\n";
        runtime::mem_free(runtime::heap_allocator(), const_cast<char*>(r.text.data()));
        pthread_testcancel();
        return nullptr;
    };
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, nullptr, reader, &outcome), 0);
    void* result = nullptr;
    ASSERT_EQ(pthread_join(t, &result), 0);
    EXPECT_EQ(result, PTHREAD_CANCELED);
    EXPECT_TRUE(outcome.read_returned);
}

}  // namespace
}  // namespace vesk_parser::test
