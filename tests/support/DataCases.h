#pragma once

// The table of the public test files, tests/data/cases.tsv: one row per file
// with its format, what a reader must make of it, its reference renderings
// and facts read from it. Each suite picks the rows it wants and names its
// cases by their paths.

#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/Types.h"
#include "tests/support/TestData.h"

struct TDataCase {
    String Path;  // below tests/data
    String Format;
    String Expect;
    String Reference;
    String Facts;
};

// Every row of the table, in its order; read on first use.
inline const std::vector<TDataCase>& DataCases()
{
    static const std::vector<TDataCase> cases = [] {
        std::vector<TDataCase> rows;
        std::ifstream table(TestData("cases.tsv"));
        String line;
        std::getline(table, line);  // column names
        while (std::getline(table, line)) {
            std::vector<String> columns;
            std::stringstream fields(line);
            String column;
            while (std::getline(fields, column, '\t')) columns.push_back(column);
            columns.resize(5);
            rows.push_back({columns[0], columns[1], columns[2], columns[3], columns[4]});
        }
        return rows;
    }();
    return cases;
}

// The rows of one format.
inline std::vector<TDataCase> DataCases(const String& format)
{
    std::vector<TDataCase> rows;
    for (const TDataCase& row : DataCases())
        if (row.Format == format) rows.push_back(row);
    return rows;
}

// A test name made of a path: letters and digits stay, anything else
// becomes '_'.
inline String CaseName(const String& path)
{
    String name = path;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// The name of a file below its suite's folder, for suites whose files all
// lie in one folder.
inline String CaseNameInSuite(const String& path) { return CaseName(path.substr(path.find('/') + 1)); }

// Name generators for INSTANTIATE_TEST_SUITE_P over cases that have a Path:
// the whole path, or the path within the suite's folder.
struct TNameByPath {
    template <class TParamInfo>
    String operator()(const TParamInfo& info) const
    {
        return CaseName(info.param.Path);
    }
};

struct TNameInSuite {
    template <class TParamInfo>
    String operator()(const TParamInfo& info) const
    {
        return CaseNameInSuite(info.param.Path);
    }
};
