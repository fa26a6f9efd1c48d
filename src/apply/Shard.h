#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace prismatica {

// One of `count` slices of a batch: the items whose position in the sorted list (or the manifest) leaves
// `index` when divided by `count`. Every item is in exactly one slice, whatever the count, and a slice is
// the same on every run over the same items.
struct Shard {
    int index = 0;
    int count = 1;

    bool holds(qsizetype position) const { return position % count == index; }

    template <typename Item> QList<Item> of(const QList<Item>& items) const {
        QList<Item> slice;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (holds(i))
                slice.append(items[i]);
        return slice;
    }
};

// A shard, or why there is none.
struct ParsedShard {
    std::optional<Shard> shard;
    QString problem;
};

// "INDEX/COUNT", numbered from 0: 0/4 to 3/4.
ParsedShard parseShard(const QString& text);

// The shard a scheduler gives this process: Slurm's job array (SLURM_ARRAY_TASK_ID from
// SLURM_ARRAY_TASK_MIN, of SLURM_ARRAY_TASK_COUNT tasks), else a Kubernetes Indexed Job's
// JOB_COMPLETION_INDEX with `count` (0 when none was given); the whole batch when neither is set.
ParsedShard shardFromEnvironment(const QProcessEnvironment& environment, int count);

} // namespace prismatica
