// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Replays review sequences through ts-fsrs, the reference implementation of
// FSRS, set up as the trainer schedules: default FSRS-6 weights, no fuzz, no
// learning or relearning steps, the same-day rule on. Reads from standard
// input a JSON array of sequences, each {"retention": 0.9, "reviews":
// [[day, grade], ...]} with days counted from 0 and grades 1 (Again) or 3
// (Good); writes {"version": ..., "results": [...]}, the results holding,
// per sequence and per review, [due day, stability, difficulty, lapses].

const { fsrs, createEmptyCard, FSRSVersion } = require('ts-fsrs');

const DAY = 24 * 60 * 60 * 1000;
// Noon of each day in UTC, so that ts-fsrs's whole days are these days.
const epoch = Date.UTC(2024, 0, 1, 12);

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => (input += chunk));
process.stdin.on('end', () => {
    const out = JSON.parse(input).map(({ retention, reviews }) => {
        const scheduler = fsrs({
            request_retention: retention,
            enable_fuzz: false,
            enable_short_term: true,
            learning_steps: [],
            relearning_steps: [],
        });
        let card = createEmptyCard(new Date(epoch));
        return reviews.map(([day, grade], index) => {
            // Reviews of one day are a minute apart, in order.
            const when = new Date(epoch + day * DAY + index * 60 * 1000);
            card = scheduler.next(card, when, grade).card;
            const due = Math.floor((card.due.getTime() - epoch) / DAY);
            return [due, card.stability, card.difficulty, card.lapses];
        });
    });
    process.stdout.write(JSON.stringify({ version: FSRSVersion, results: out }));
});
