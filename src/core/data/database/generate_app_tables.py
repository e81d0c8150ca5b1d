#!/usr/bin/env python3
"""Writes app_tables.hpp and app_tables.cpp: the descriptor, row record and
companion of every table of the library database. Run it from this folder after
changing a table below; the output is checked in."""

import re

AUTO = 'PRIMARY KEY AUTOINCREMENT'
UNIQUE = 'UNIQUE'


def col(sql, kind, null=False, default=None, constraint=None, field=None):
    return dict(sql=sql, kind=kind, null=null, default=default, constraint=constraint, field=field)


def I(sql, **k): return col(sql, 'int', **k)
def R(sql, **k): return col(sql, 'real', **k)
def T(sql, **k): return col(sql, 'text', **k)
def B(sql, **k): return col(sql, 'blob', **k)
def Bo(sql, **k): return col(sql, 'bool', **k)
def D(sql, **k): return col(sql, 'time', **k)
def E(sql, enum, fallback, **k):
    c = col(sql, 'enum', **k)
    c['enum'] = enum
    c['fallback'] = fallback
    return c


def ID(): return I('id', constraint=AUTO)
def UUID(): return T('uuid', constraint=UNIQUE)


TABLES = [
    dict(sql='collections', row='CollectionRow', cols=[
        ID(), UUID(), T('name', null=True), Bo('numbered', default='0'), I('position', default='0'),
        D('created_at'), D('updated_at'), D('deleted_at', null=True)]),
    dict(sql='songs', row='SongRow', insert_null=['deleted_at'], cols=[
        ID(), UUID(), T('title'), T('artist', null=True), T('cover_art_path', null=True),
        D('created_at'), D('updated_at'), D('deleted_at', null=True),
        I('collection_id', default='1', constraint='REFERENCES collections (id)'),
        T('booklet_number', null=True), T('rights_society', null=True), T('ccli', null=True)]),
    dict(sql='scores', row='ScoreRow', insert_null=['deleted_at'], copy_with=True,
         insert_absent=['pdf_local_path', 'pdf_remote_url', 'text_raw_chord_pro', 'search_text', 'has_tab'], cols=[
        ID(), UUID(), I('song_id', constraint='REFERENCES songs (id)'),
        T('version_label', null=True), T('musical_key', null=True), I('bpm', null=True),
        E('content_type', 'ScoreContentType', 'unloaded'),
        T('pdf_local_path', null=True), T('pdf_remote_url', null=True), T('text_raw_chord_pro', null=True),
        T('search_text', null=True), T('source_url', null=True), D('created_at'), D('updated_at'),
        D('last_accessed_at', null=True), D('deleted_at', null=True), T('instrument', null=True),
        I('duration_sec', null=True), T('time_signature', null=True), T('notes', null=True),
        Bo('has_tab', default='0')]),
    dict(sql='tags', row='TagRow', insert_null=['deleted_at'], cols=[
        ID(), UUID(), T('name'), I('color_index'), D('deleted_at', null=True)]),
    dict(sql='song_tags', row='SongTagRow', rowid=True, pk=['song_id', 'tag_id'], cols=[
        I('song_id', constraint='REFERENCES songs (id) ON DELETE CASCADE'),
        I('tag_id', constraint='REFERENCES tags (id) ON DELETE CASCADE')]),
    dict(sql='score_settings', row='ScoreSettingsRow', pk=['score_id'], cols=[
        I('score_id', constraint='REFERENCES scores (id) ON DELETE CASCADE'),
        R('font_size', null=True), I('transpose_offset', null=True), Bo('show_chords', null=True),
        Bo('show_chord_diagrams', null=True), T('preferred_accidentals', null=True),
        T('chord_notation', null=True), T('instrument_mode', null=True), I('capo', null=True),
        R('autoscroll_speed', null=True), I('bpm', null=True), D('updated_at'),
        Bo('fit_to_screen', null=True), Bo('pdf_continuous', null=True)]),
    dict(sql='annotations', row='AnnotationRow', pk=['score_id'], cols=[
        I('score_id', constraint='REFERENCES scores (id) ON DELETE CASCADE'), B('strokes'), D('updated_at')]),
    dict(sql='setlists', row='SetlistRow', cols=[
        ID(), UUID(), T('name'), T('description', null=True), D('date', null=True),
        Bo('is_archived', default='0'), T('cover_path', null=True), D('created_at'), D('updated_at'),
        D('deleted_at', null=True), I('collection_id', default='1', constraint='REFERENCES collections (id)'),
        T('venue', null=True), Bo('lyrics_only', default='0')]),
    dict(sql='setlist_tags', row='SetlistTagRow', cols=[
        ID(), UUID(), T('name'), I('sort_order', default='0'), T('icon_name', default="'folder'"),
        D('created_at'), D('deleted_at', null=True)]),
    dict(sql='setlist_tag_links', row='SetlistTagLinkRow', rowid=True, no_insert=True, pk=['setlist_id', 'tag_id'], cols=[
        I('setlist_id', constraint='REFERENCES setlists (id) ON DELETE CASCADE'),
        I('tag_id', constraint='REFERENCES setlist_tags (id) ON DELETE CASCADE')]),
    dict(sql='setlist_items', row='SetlistItemRow', cols=[
        ID(), UUID(), I('setlist_id', constraint='REFERENCES setlists (id) ON DELETE CASCADE'),
        I('score_id', null=True, constraint='REFERENCES scores (id) ON DELETE CASCADE'), I('sort_order'),
        I('transposition', null=True), I('capo', null=True), R('autoscroll_speed', null=True),
        I('bpm', null=True), T('notes', null=True), R('font_size', null=True), Bo('show_chords', null=True),
        Bo('show_chord_diagrams', null=True), T('preferred_accidentals', null=True),
        T('instrument_mode', null=True), Bo('fit_to_screen', null=True), I('duration_sec', null=True),
        T('kind', default="'song'"), T('label', null=True)]),
    dict(sql='app_settings', row='AppSettingsRow', pk=['id'], never_present=['nashville_minor'], cols=[
        I('id', default='1'), T('theme_mode', null=True), T('contrast_mode', null=True),
        T('font_family', null=True), R('default_font_size', null=True), Bo('default_show_chords', null=True),
        T('default_accidentals', null=True), T('default_chord_notation', null=True),
        T('default_degrees', null=True), T('default_instrument_mode', null=True),
        Bo('default_show_section_headers', null=True), Bo('default_show_chorus_bar', null=True),
        Bo('default_show_metadata', null=True), Bo('default_show_chord_diagrams', null=True),
        Bo('default_pin_chord_diagrams', null=True), Bo('show_home_greeting', null=True),
        Bo('show_home_resume', null=True), Bo('auto_fetch_covers', null=True), T('locale_code', null=True),
        E('sort_by', 'ScoreSortField', None, null=True), Bo('sort_ascending', null=True), D('updated_at'),
        Bo('auto_backup_enabled', null=True), I('auto_backup_interval_days', null=True),
        Bo('auto_backup_include_scores', null=True), Bo('auto_backup_include_setlists', null=True),
        Bo('auto_backup_include_app_settings', null=True), Bo('auto_backup_include_audio', null=True),
        D('auto_backup_last_run', null=True), T('auto_backup_last_error', null=True),
        T('cloud_backup_provider', null=True), Bo('cloud_backup_enabled', null=True),
        T('cloud_backup_folder_id', null=True), I('cloud_backup_keep', null=True),
        Bo('cloud_backup_wifi_only', null=True), D('cloud_backup_last_sync', null=True),
        T('cloud_backup_last_error', null=True), T('device_id', null=True), T('device_name', null=True),
        D('cloud_backup_last_check', null=True), T('cloud_backup_dismissed_entry_id', null=True),
        Bo('usage_tracking_enabled', null=True), T('color_palette', null=True), T('pedal_bindings', null=True),
        T('current_collection_uuid', null=True), Bo('chord_label_fill', null=True), Bo('show_covers', null=True),
        T('date_format', null=True), Bo('default_pdf_continuous', default='0'), T('nashville_minor', null=True)]),
    dict(sql='song_media_links', row='SongMediaLinkRow', cols=[
        ID(), I('song_id', constraint='REFERENCES songs (id) ON DELETE CASCADE'),
        E('kind', 'ScoreMediaKind', 'other'), T('url'), T('label', null=True), I('position', default='0'),
        D('created_at')]),
    dict(sql='listen_cues', row='ListenCueRow', unique=[['score_id', 'media_url']], cols=[
        ID(), I('score_id', constraint='REFERENCES scores (id) ON DELETE CASCADE'), T('media_url'), T('cues'),
        D('updated_at')]),
    dict(sql='play_devices', row='PlayDeviceRow', cols=[ID(), UUID(), T('name'), D('last_seen_at')]),
    dict(sql='play_sessions', row='PlaySessionRow', cols=[
        ID(), UUID(), T('score_uuid', null=True),
        I('device_id', null=True, constraint='REFERENCES play_devices (id)'), D('started_at'), T('local_day'),
        I('local_hour'), I('duration_sec'), Bo('used_autoscroll', default='0'), Bo('used_metronome', default='0'),
        E('source', 'PlaySource', 'viewer'), T('setlist_uuid', null=True)]),
    dict(sql='chord_voicing_preferences', row='ChordVoicingPreferencesTableData', rowid=True,
         pk=['chord', 'instrument'], cols=[
        T('chord'), T('instrument', default="'guitar'"), I('position'), T('shape_id', null=True), D('updated_at')]),
    dict(sql='custom_chord_shapes', row='CustomChordShapesTableData', rowid=True, pk=['id'], cols=[
        T('id'), T('chord'), T('instrument', default="'guitar'"), T('frets'), T('fingers'), D('created_at'),
        D('updated_at')]),
    dict(sql='sync_local_state', row='SyncLocalStateRow', pk=['id'], cols=[
        I('id', default='1'), T('shadow', null=True), T('last_hlc', null=True), Bo('enabled', default='0'),
        T('remote_seen', null=True), T('uploaded_name', null=True), T('uploaded_hash', null=True),
        T('pending', null=True), I('shadow_seq', default='0'), T('last_full_at', null=True),
        Bo('needs_full', default='0'), T('uploaded_key', null=True)]),
    dict(sql='sync_shadow_rows', row='SyncShadowRowRow', no_insert=True, pk=['kind', 'uuid'], cols=[
        T('kind'), T('uuid'), I('alive'), I('seq'), T('blobs', null=True), T('row', field='rowJson')]),
    dict(sql='sync_shadow_refs', row='SyncShadowRefRow', no_insert=True, pk=['kind', 'uuid', 'field'], cols=[
        T('kind'), T('uuid'), T('field'), T('target_kind'), T('target_uuid')]),
    dict(sql='sync_dirty', row='SyncDirtyRow', no_companion=True, pk=['entity', 'uuid'], cols=[
        T('entity'), T('uuid')]),
    dict(sql='sync_trigger_mute', row='SyncTriggerMuteRow', no_companion=True, pk=['id'],
         constraints=['CHECK (id = 1)'], cols=[I('id', default='1')]),
]


def camel(s):
    parts = s.split('_')
    return parts[0] + ''.join(p[:1].upper() + p[1:] for p in parts[1:])


def upper_camel(s):
    return ''.join(p[:1].upper() + p[1:] for p in s.split('_'))


BASE_TYPES = {'int': 'std::int64_t', 'real': 'double', 'text': 'std::string', 'blob': 'Blob',
              'bool': 'bool', 'time': 'DateTime'}
KINDS = {'int': 'integer', 'real': 'real', 'text': 'text', 'blob': 'blob', 'bool': 'boolean',
         'time': 'dateTime', 'enum': 'enumeration'}


def prepare():
    for t in TABLES:
        t['declared'] = upper_camel(t['sql']) + 'Table'
        t['descriptor'] = t['declared'] + 'Table'
        t['companion'] = t['declared'] + 'Companion'
        t['getter'] = t['declared'][0].lower() + t['declared'][1:]
        t.setdefault('pk', [])
        t.setdefault('unique', [])
        t.setdefault('constraints', [])
        autoinc = any(c['constraint'] == AUTO for c in t['cols'])
        t['autoinc'] = autoinc
        if autoinc:
            t['pk'] = ['id']
        for c in t['cols']:
            c['field'] = c['field'] or camel(c['sql'])
            base = c['enum'] if c['kind'] == 'enum' else BASE_TYPES[c['kind']]
            c['base'] = base
            c['type'] = f'std::optional<{base}>' if c['null'] else base
            if c['kind'] == 'bool':
                c['constraint'] = f'CHECK ("{c["sql"]}" IN (0, 1))'
            c['autoinc'] = c['constraint'] == AUTO
            c['lone'] = (not autoinc and t['pk'] == [c['sql']] and c['kind'] == 'int')
            c['required'] = (not c['null'] and c['default'] is None and not c['autoinc'] and not c['lone'])
            c['insert_arg'] = c['required'] or (c['kind'] == 'enum' and not c['null'])
        t['never'] = set(t.get('never_present', [])) | ({'id'} if autoinc else set())


def cstr(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def text_expr(c, v):
    if c['kind'] == 'enum':
        if c['null']:
            return f'({v} ? enumText(*{v}) : std::string("null"))'
        return f'enumText({v})'
    return f'columns::text({v})'


def gen_header():
    out = []
    w = out.append
    w('#pragma once')
    w('')
    w('// Generated by generate_app_tables.py: the tables of the library database,')
    w('// each with its descriptor, row record and companion. Do not edit by hand.')
    w('')
    w('#include <cstdint>\n#include <optional>\n#include <string>\n#include <string_view>\n')
    w('#include "core/data/database/column_codec.hpp"')
    w('#include "core/data/database/table_info.hpp"')
    w('#include "core/data/database/value.hpp"')
    w('#include "core/domain/date_time.hpp"')
    w('#include "core/data/mappers/enum_column_converter.hpp"')
    w('#include "core/domain/play_source.hpp"')
    w('#include "core/domain/score_enums.hpp"')
    w('')
    w('namespace bramet {')
    w('')
    w('class RowView;')
    w('')
    for t in TABLES:
        cols = t['cols']
        # Row record
        w(f'// One row of "{t["sql"]}". Immutable value.')
        w(f'struct {t["row"]} {{')
        for c in cols:
            w(f'    {c["type"]} {c["field"]};')
        w('')
        w('    // Column name to value; nullable fields that hold none are left out.')
        w('    ColumnMap toColumns(bool nullToAbsent = true) const;')
        w('    std::string toString() const;')
        w('    std::size_t hash() const;')
        w(f'    bool operator==(const {t["row"]}&) const = default;')
        w('};')
        w('')
        if not t.get('no_companion'):
            w(f'// A partial row of "{t["sql"]}" for inserts and updates.')
            w(f'struct {t["companion"]} {{')
            for c in cols:
                w(f'    Value<{c["type"]}> {c["field"]}{{}};')
            if t.get('rowid'):
                w('    Value<std::int64_t> rowid{};')
            w('')
            if not t.get('no_insert'):
                args = [c for c in cols if c['insert_arg']]
                params = ''.join(f'{c["type"]} {c["field"]}, ' for c in args)
                w('    // The insert form: the columns an insert must give, then any others.')
                w(f'    static {t["companion"]} insert({params}{t["companion"]} others);')
                w(f'    static {t["companion"]} insert({params.rstrip(", ")});')
            if t.get('copy_with'):
                w('    // The values present in `changes` replace these; the others are kept.')
                w(f'    {t["companion"]} copyWith(const {t["companion"]}& changes) const;')
            w('    // Column name to value of every present value.')
            w('    ColumnMap toColumns(bool nullToAbsent = false) const;')
            w('    std::string toString() const;')
            w('    std::size_t hash() const { return hashColumns(toColumns()); }')
            w(f'    bool operator==(const {t["companion"]}& other) const {{ return sameColumns(toColumns(), other.toColumns()); }}')
            w('};')
            w('')
        # Descriptor
        w(f'// The descriptor of "{t["sql"]}".')
        w(f'class {t["descriptor"]} : public TableInfo {{')
        w('public:')
        w(f'    using Row = {t["row"]};')
        if t.get('no_companion'):
            w('    using Companion = void;')
        else:
            w(f'    using Companion = {t["companion"]};')
        w(f'    static constexpr std::string_view kSqlName = "{t["sql"]}";')
        w('')
        w(f'    explicit {t["descriptor"]}(std::optional<std::string> alias = std::nullopt);')
        w('    static const TableSpec& spec();')
        for i, c in enumerate(cols):
            w(f'    const Column& {c["field"]}() const {{ return columns()[{i}]; }}')
        for c in cols:
            if c['kind'] == 'enum':
                w(f'    static constexpr EnumColumnConverter<{c["enum"]}> converter{c["field"]}{{}};')
        w('    // Reads every column under its name, or under prefix + "." + name.')
        w(f'    {t["row"]} map(const ResultRow& row, std::string_view prefix = {{}}) const;')
        w('    // Reads every column in place from a running read; `at` holds the')
        w("    // statement's index of each column, in the descriptor's order.")
        w(f'    {t["row"]} map(const RowView& row, const int* at) const;')
        w(f'    {t["descriptor"]} createAlias(std::string alias) const {{ return {t["descriptor"]}(std::move(alias)); }}')
        w('};')
        w('')
    w('// Every table in creation order: X(descriptor class, getter name).')
    w('#define BRAMET_APP_TABLES(X) \\')
    w(' \\\n'.join(f'    X({t["descriptor"]}, {t["getter"]})' for t in TABLES))
    w('')
    w('}  // namespace bramet')
    w('')
    return '\n'.join(out)


def gen_source():
    out = []
    w = out.append
    w('// Generated by generate_app_tables.py. Do not edit by hand.')
    w('')
    w('#include "core/data/database/app_tables.hpp"')
    w('')
    w('#include "core/data/database/row_view.hpp"')
    w('')
    w('namespace bramet {')
    w('')
    w('namespace {')
    for t in TABLES:
        name = 'k' + upper_camel(t['sql']) + 'Columns'
        w(f'constexpr ColumnSpec {name}[] = {{')
        for c in t['cols']:
            default = f'std::string_view({cstr(c["default"])})' if c['default'] is not None else 'std::nullopt'
            cons = f'std::string_view({cstr(c["constraint"])})' if c['constraint'] else 'std::nullopt'
            w(f'    {{"{c["sql"]}", "{c["field"]}", ColumnKind::{KINDS[c["kind"]]}, {"true" if c["null"] else "false"}, '
              f'{default}, {cons}, {"true" if c["autoinc"] else "false"}, {"true" if c["lone"] else "false"}}},')
        w('};')
    w('}  // namespace')
    w('')
    for t in TABLES:
        cols = t['cols']
        tn = t['sql']
        # Row members
        w(f'ColumnMap {t["row"]}::toColumns(bool) const {{')
        w('    ColumnMap map;')
        for c in cols:
            if c['null']:
                w(f'    if ({c["field"]}) map.push_back({{"{c["sql"]}", columns::toSql(*{c["field"]})}});')
            else:
                w(f'    map.push_back({{"{c["sql"]}", columns::toSql({c["field"]})}});')
        w('    return map;')
        w('}')
        w('')
        w(f'std::string {t["row"]}::toString() const {{')
        parts = ' + ", " + '.join(f'"{c["field"]}: " + {text_expr(c, c["field"])}' for c in cols)
        w(f'    return std::string("{t["row"]}(") + {parts} + ")";')
        w('}')
        w('')
        w(f'std::size_t {t["row"]}::hash() const {{')
        w('    std::size_t seed = 0;')
        for c in cols:
            w(f'    columns::hashInto(seed, columns::hashOf({c["field"]}));')
        w('    return seed;')
        w('}')
        w('')
        if not t.get('no_companion'):
            cp = t['companion']
            if not t.get('no_insert'):
                args = [c for c in cols if c['insert_arg']]
                params = ''.join(f'{c["type"]} {c["field"]}, ' for c in args)
                names = ''.join(f'std::move({c["field"]}), ' for c in args)
                w(f'{cp} {cp}::insert({params.rstrip(", ")}) {{ return insert({names}{cp}{{}}); }}')
                w('')
                w(f'{cp} {cp}::insert({params}{cp} others) {{')
                for c in args:
                    w(f'    others.{c["field"]} = std::move({c["field"]});')
                for s in t.get('insert_null', []):
                    f = camel(s)
                    w(f'    if (!others.{f}.present()) others.{f} = std::nullopt;')
                w('    return others;')
                w('}')
                w('')
            if t.get('copy_with'):
                w(f'{cp} {cp}::copyWith(const {cp}& changes) const {{')
                w(f'    {cp} copy = *this;')
                for c in cols:
                    w(f'    if (changes.{c["field"]}.present()) copy.{c["field"]} = changes.{c["field"]};')
                w('    return copy;')
                w('}')
                w('')
            w(f'ColumnMap {cp}::toColumns(bool) const {{')
            w('    ColumnMap map;')
            for c in cols:
                if c['sql'] in t['never']:
                    w(f'    // "{c["sql"]}" is never written through a companion.')
                    continue
                w(f'    if ({c["field"]}.present()) map.push_back({{"{c["sql"]}", columns::toSql({c["field"]}.value())}});')
            w('    return map;')
            w('}')
            w('')
            w(f'std::string {cp}::toString() const {{')
            fields = [(c['field'], c) for c in cols]
            pieces = []
            for f, c in fields:
                pieces.append(f'"{f}: " + columns::valueText({f}, [](const auto& v) {{ return {text_expr(c, "v")}; }})')
            if t.get('rowid'):
                pieces.append('"rowid: " + columns::valueText(rowid, [](const auto& v) { return columns::text(v); })')
            w(f'    return std::string("{cp}(") + ' + ' + ", " + '.join(pieces) + ' + ")";')
            w('}')
            w('')
        # Descriptor
        d = t['descriptor']
        w(f'{d}::{d}(std::optional<std::string> alias) : TableInfo(spec(), std::move(alias)) {{}}')
        w('')
        w(f'const TableSpec& {d}::spec() {{')
        pk = ', '.join(f'"{k}"' for k in t['pk'])
        uq = ', '.join('{' + ', '.join(f'"{k}"' for k in u) + '}' for u in t['unique'])
        cs = ', '.join(cstr(k) for k in t['constraints'])
        w(f'    static const TableSpec spec{{"{tn}", k{upper_camel(tn)}Columns, {{{pk}}}, {{{uq}}}, {{{cs}}}}};')
        w('    return spec;')
        w('}')
        w('')
        w(f'{t["row"]} {d}::map(const ResultRow& row, std::string_view prefix) const {{')
        w(f'    constexpr std::string_view table = kSqlName;')
        w(f'    return {t["row"]}{{')
        for c in cols:
            if c['kind'] == 'enum':
                if c['null']:
                    expr = f'columns::readEnumOptional<{c["enum"]}>(row, prefix, table, "{c["sql"]}")'
                else:
                    expr = f'columns::readEnumRequired<{c["enum"]}>(row, prefix, table, "{c["sql"]}")'
            elif c['null']:
                expr = f'columns::readOptional<{c["base"]}>(row, prefix, table, "{c["sql"]}")'
            else:
                expr = f'columns::readRequired<{c["base"]}>(row, prefix, table, "{c["sql"]}")'
            w(f'        .{c["field"]} = {expr},')
        w('    };')
        w('}')
        w('')
        w(f'{t["row"]} {d}::map(const RowView& row, const int* at) const {{')
        w(f'    constexpr std::string_view table = kSqlName;')
        w(f'    return {t["row"]}{{')
        for i, c in enumerate(cols):
            if c['kind'] == 'enum':
                how = 'optionalEnum' if c['null'] else 'requiredEnum'
                expr = f'row.{how}<{c["enum"]}>(at[{i}], table, "{c["sql"]}")'
            else:
                how = 'optional' if c['null'] else 'required'
                expr = f'row.{how}<{c["base"]}>(at[{i}], table, "{c["sql"]}")'
            w(f'        .{c["field"]} = {expr},')
        w('    };')
        w('}')
        w('')
    w('}  // namespace bramet')
    w('')
    return '\n'.join(out)


if __name__ == '__main__':
    prepare()
    open('app_tables.hpp', 'w').write(gen_header())
    open('app_tables.cpp', 'w').write(gen_source())
