// The task group: listing tasks with their own paging rule, reading one task and the
// classifier entries attached to it.

#include <algorithm>
#include <string>
#include <vector>

#include "api/input.hpp"
#include "api/pagination.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "json/output.hpp"
#include "records/paging.hpp"
#include "util/strings.hpp"

namespace zem::cmd {
namespace {

// The task listing pages by 100 and never asks for fewer than 20 tasks per page.
constexpr int kTaskPageSize = 100;
// An std::int64_t because std::max below needs both operands to have the same type as the parsed
// size.
constexpr std::int64_t kTaskMinPageSize = 20;

// Used for the task itself and for its classifier entries, since both are read from the same
// resource.
std::string taskPath(std::int32_t id) { return "api/task/" + std::to_string(id); }

// Sets pageIndex and pageSize of a one-page listing; a size below the minimum is raised to it.
void applyCustomPaginatedParameterToTask(const std::string& pageSize, std::int64_t pageIndex, http::Values& values) {
    values["pageIndex"] = {std::to_string(pageIndex)};
    auto size = parseDecimal(pageSize);
    // This relies on fatal not returning: the size is dereferenced below without another test.
    if (!size) fatal("Flag page-size is not a valid integer: " + pageSize, ErrorKind::usage);
    if (pageIndex < 0) fatal("Flag page-index must be positive integer", ErrorKind::usage);
    // A page-size of 5 is sent as 20, while 50 stays 50.
    values["pageSize"] = {std::to_string(std::max(*size, kTaskMinPageSize))};
}

// Filters stay empty unless their flag is given. The page size is held as text because the word
// "all" is accepted besides numbers.
struct TaskLsOptions {
    std::vector<std::string> states;
    std::string createdAt, dueDate;
    api::PagingOptions paging;
};

struct TaskGetOptions {
    std::int64_t taskID = 0;
};

void runTaskLs(const TaskLsOptions& options, const cli::Args&) {
    http::Values values;
    // Each filter key is added only when it has a value, so a plain listing sends no filters.
    // Several states go out as several values of the one key states.
    if (!options.states.empty()) values["states"] = options.states;
    if (!options.createdAt.empty()) values["createdAt"] = {options.createdAt};
    if (!options.dueDate.empty()) values["dueDate"] = {options.dueDate};

    const std::string& pageSize = options.paging.pageSize;
    // Tested before the size is parsed, because "all" is not a number. This branch prints all
    // pages, fetched with kTaskPageSize as the page size, and does not look at page-index; values
    // is moved away here, so the return must follow.
    if (pageSize == "all") {
        api::printAllPages<records::paginatedTask>("api/task", std::move(values), "Error parsing model: ", kTaskPageSize);
        return;
    }
    applyCustomPaginatedParameterToTask(pageSize, options.paging.pageIndex, values);
    records::paginatedTask page;
    api::getInto("api/task", values, page);
    // Only the tasks are printed, not the page record around them, which agrees with the list type
    // declared in ls.prints.
    api::printModel(page.Items, "Error parsing model: ");
}

void runTaskGet(const TaskGetOptions& options, const cli::Args& args) {
    auto id = api::getID(options.taskID, args, "task-id");
    records::task task;
    api::getAndPrint(taskPath(id), {}, task);
}

// The entries come with the task itself; only that list of the answer is printed.
void runTaskGetExternalClassifier(const TaskGetOptions& options, const cli::Args& args) {
    auto id = api::getID(options.taskID, args, "task-id");
    api::requireConfig();
    auto resp = api::sendOrFail(api::get(taskPath(id)), "Error occurred while retrieving external classifier entries of the task: ");
    records::classifierEntriesOfTask entries;
    valueOrFatal(json::parseJSONResponse(resp.body, entries));
    api::printModel(entries.ExternalClassifierEntries, "Error generating response: ");
}

}  // namespace

void registerTaskCommands(cli::Command& root) {
    cli::Command& task = root.at("task");

    auto& ls = task.add("ls", "List the task");
    ls.prints = json::prints<json::List<records::task>>();
    ls.flags().addTextList("states", "",
                           "Filter the task list by states.Usage: --states=\"not-started\",\"in-progress\"");
    ls.markChoices("states", {"not-started", "in-progress"});
    ls.flags().addText("created-at", "", "",
                       "Time range filters apply for the created-at attribute, and timestamps must be according to "
                       "ISO 8601 (UTC), e.g. 2019-07-23T13:10:11+02:00..2019-08-23T13:10:11+02:00");
    ls.flags().addText("due-date", "", "",
                       "Time range filters apply for the due-date attribute, and timestamps must be according to "
                       "ISO 8601 (UTC), e.g. 2019-07-23T13:10:11+02:00..2019-08-23T13:10:11+02:00");
    // Registered as text so that "all" gets through. The default "100" equals kTaskPageSize but is
    // a separate literal, so changing one leaves the other as it is.
    ls.flags().addText("page-size", "", "100", "Limit the maximum of returned entities. Can be between 20 and 200.");
    ls.flags().addInt("page-index", "", 0, "The page index used for pagination, starts with 0. (default: \"0\")");
    auto& lsOptions = ls.handle(runTaskLs);
    ls.bind("states", lsOptions.states);
    ls.bind("created-at", lsOptions.createdAt);
    ls.bind("due-date", lsOptions.dueDate);
    ls.bind("page-size", lsOptions.paging.pageSize);
    ls.bind("page-index", lsOptions.paging.pageIndex);

    auto& get = task.add("get [task-id]", "Get single task with ID", {}, cli::maximumNArgs(1));
    get.prints = json::prints<records::task>();
    get.flags().addInt("task-id", "", 0, "The ID of the task");
    get.bind("task-id", get.handle(runTaskGet).taskID);

    // Added below get rather than below task, so it is called as task get classifier-entry. It
    // declares its own task-id flag and binds it to the options returned for its own handler,
    // although both handlers take TaskGetOptions.
    auto& getEntries =
        get.add("classifier-entry [task-id]", "Retrieve the list of external classifier entries attached to a task.",
                {}, cli::maximumNArgs(1));
    getEntries.prints = json::prints<json::List<records::classifierEntry>>();
    getEntries.flags().addInt("task-id", "", 0, "The ID of the task");
    getEntries.bind("task-id", getEntries.handle(runTaskGetExternalClassifier).taskID);
}

}  // namespace zem::cmd
