// What only the Windows build has: the version block of kovrin.exe, read
// back through the system's own version calls.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "harness.h"

static std::string query(const std::vector<char> &block, const char *item)
{
	void *value = nullptr;
	UINT len = 0;

	if (!VerQueryValueA(block.data(), item, &value, &len) || len == 0)
		return "(missing)";
	return std::string(static_cast<const char *>(value));
}

TEST(kovrin_windows, carries_its_version_block)
{
	std::string exe = kovrin_program();
	DWORD ignored = 0;
	DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &ignored);
	ASSERT_GT(size, 0u) << "no version block in " << exe;
	std::vector<char> block(size);
	ASSERT_TRUE(GetFileVersionInfoA(exe.c_str(), 0, size, block.data()));

	struct {
		WORD language, codepage;
	} *tr = nullptr;
	UINT len = 0;
	ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
				   reinterpret_cast<void **>(&tr), &len));
	ASSERT_EQ(len, 4u);
	EXPECT_EQ(tr->language, 0x0411);
	EXPECT_EQ(tr->codepage, 1200);

	static const struct {
		const char *field, *value;
	} fields[] = {
		{"FileVersion", "0.06"},
		{"ProductVersion", "0.06"},
		{"FileDescription", "kovrin"},
		{"InternalName", "kovrin"},
		{"OriginalFilename", "kovrin.exe"},
		{"Comments", "kovrin - utility"},
		{"CompanyName", "the kovrin developers"},
		{"ProductName", "kovrin"},
		{"LegalCopyright", "Copyright (C) 2026 the kovrin developers"},
	};
	for (const auto &f : fields) {
		std::string item = std::string("\\StringFileInfo\\041104b0\\") +
				   f.field;
		EXPECT_EQ(query(block, item.c_str()), f.value) << f.field;
	}

	VS_FIXEDFILEINFO *fixed = nullptr;
	ASSERT_TRUE(VerQueryValueA(block.data(), "\\",
				   reinterpret_cast<void **>(&fixed), &len));
	EXPECT_EQ(fixed->dwFileVersionMS, 0x00000006u);
	EXPECT_EQ(fixed->dwProductVersionMS, 0x00000006u);
}

// The runtime's system() starts whatever COMSPEC names, with "/c" and the
// command line; here the probe stands in for cmd.exe and shows what it
// was given, once in every folder.
TEST(kovrin_windows, hands_the_command_line_to_the_interpreter_comspec_names)
{
	fixture fx("a/ a/b/");
	run_options opt;
	opt.env = {"COMSPEC=" + probe_program()};

	run_result r = run_program(kovrin_program(), {"echo", "a", "b"},
				   fx.root.string(), opt);

	EXPECT_EQ(r.out, with_line_ends("[/c][echo][a][b]\n[/c][echo][a][b]\n"
					"[/c][echo][a][b]\n"));
	EXPECT_EQ(r.status, 0);
}
