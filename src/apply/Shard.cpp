/*
 * Turns a typed INDEX/COUNT, or the variables a scheduler sets, into one checked slice of a batch.
 * Both ways in read their numbers with the same whole-number parser and hand them to the same
 * range check, together with the wording of where they came from, so that a refusal quotes what
 * was given. The result holds either a shard or a problem.
 */
#include "Shard.h"

namespace prismatica {

namespace {

ParsedShard checked(int index, int count, const QString& given) {
    if (count < 1)
        return {{}, QStringLiteral("%1: a batch is split into at least 1 shard").arg(given)};
    if (index < 0 || index >= count)
        return {{},
                QStringLiteral("%1: the shard's index is from 0 to %2 (shards are numbered from 0)")
                    .arg(given)
                    .arg(count - 1)};
    return {Shard{index, count}, {}};
}

std::optional<int> wholeNumber(const QString& text) {
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

} // namespace

ParsedShard parseShard(const QString& text) {
    const QString given = QStringLiteral("--shard %1").arg(text);
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    // Without a slash indexOf() gives -1, and left(-1) and mid(0) both return the whole text: "4"
    // would read as index 4 and count 4, so the slash is tested along with the numbers.
    const std::optional<int> index = wholeNumber(text.left(slash));
    const std::optional<int> count = wholeNumber(text.mid(slash + 1));
    if (slash < 0 || !index || !count)
        return {{}, QStringLiteral("%1 is not INDEX/COUNT, e.g. 0/4").arg(given)};
    return checked(*index, *count, given);
}

ParsedShard shardFromEnvironment(const QProcessEnvironment& environment, int count) {
    // An empty variable counts as unset and gives `otherwise`; a text that is not a number gives
    // nothing, even where there is a default.
    const auto number = [&](const char* name, std::optional<int> otherwise) -> std::optional<int> {
        const QString value = environment.value(QLatin1StringView(name));
        return value.isEmpty() ? otherwise : wholeNumber(value);
    };
    if (environment.contains(QStringLiteral("SLURM_ARRAY_TASK_ID"))) {
        const std::optional<int> id = number("SLURM_ARRAY_TASK_ID", std::nullopt);
        const std::optional<int> first = number("SLURM_ARRAY_TASK_MIN", 0);
        const std::optional<int> tasks = number("SLURM_ARRAY_TASK_COUNT", std::nullopt);
        const QString given = QStringLiteral("SLURM_ARRAY_TASK_ID=%1 of SLURM_ARRAY_TASK_COUNT=%2")
                                  .arg(environment.value(QStringLiteral("SLURM_ARRAY_TASK_ID")),
                                       environment.value(QStringLiteral("SLURM_ARRAY_TASK_COUNT")));
        if (!id || !first || !tasks)
            return {{}, given + QStringLiteral(": not whole numbers")};
        // Task ids need not start at 0: for tasks 5 to 8, id 7 less the minimum 5 is shard 2 of 4.
        return checked(*id - *first, *tasks, given);
    }
    if (environment.contains(QStringLiteral("JOB_COMPLETION_INDEX"))) {
        const QString given = QStringLiteral("JOB_COMPLETION_INDEX=%1 of --shard-count %2")
                                  .arg(environment.value(QStringLiteral("JOB_COMPLETION_INDEX")))
                                  .arg(count);
        if (count == 0)
            return {{}, given + QStringLiteral(": give the Job's completions with --shard-count N")};
        const std::optional<int> index = number("JOB_COMPLETION_INDEX", std::nullopt);
        if (!index)
            return {{}, given + QStringLiteral(": not a whole number")};
        return checked(*index, count, given);
    }
    // Going on without an index would give each pod the whole batch.
    if (count != 0)
        return {{},
                QStringLiteral("--shard-count takes its index from JOB_COMPLETION_INDEX, which is not set")};
    return {Shard{}, {}};
}

} // namespace prismatica
