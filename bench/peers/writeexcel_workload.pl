#!/usr/bin/perl
# Peer benchmark: writes the product-master-like workload with
# Spreadsheet::WriteExcel. Usage: writeexcel_workload.pl OUT.xls
# The workload is described in README.md beside this script.
use strict;
use warnings;
use Spreadsheet::WriteExcel;

my $DATA_ROWS      = 65528;
my $COLS           = 80;
my $HEADER_ROW     = 4;                  # 0-based: rows 1-3 title, row 4 empty
my $FIRST_DATA_ROW = $HEADER_ROW + 1;
my $DATE_COL       = 75;
my $DATE_BASE      = 42736;              # 2017-01-01 as a day number since 1899-12-30
my $HEADER_FILL    = 0x13;               # palette olive 0x808000, nearest to RGB 0x808040
my $TITLE_STAMP    = 'Tanggal Print 01/01/2017 08:00:00';

sub is_text_column { my ($j) = @_; return $j < 30 || $j >= 76; }

my $out = shift @ARGV or die "usage: $0 OUT.xls\n";
my $wb = Spreadsheet::WriteExcel->new($out) or die "cannot create $out: $!\n";
my $ws = $wb->add_worksheet('Sheet1');

my $title  = $wb->add_format(bold => 1, size => 14);
my $bold   = $wb->add_format(bold => 1);
my $plain  = $wb->add_format();
my $header = $wb->add_format(
    bold     => 1,
    pattern  => 1,
    fg_color => $HEADER_FILL,
    border   => 1,
    align    => 'center',
    valign   => 'vcenter',
);
my $date  = $wb->add_format(num_format => 'dd/mm/yyyy');
my $money = $wb->add_format(num_format => '#,##0.00');

my $last_col = $COLS - 1;
$ws->merge_range(0, 0, 0, $last_col, 'MASTER PRODUK', $title);
$ws->merge_range(1, 0, 1, $last_col, 'KORDAN', $bold);
$ws->merge_range(2, 0, 2, $last_col, $TITLE_STAMP, $plain);

for my $j (0 .. $last_col) {
    $ws->set_column($j, $j, is_text_column($j) ? 12 : 10);
    $ws->write_string($HEADER_ROW, $j, "COL$j", $header);
}

for my $i (0 .. $DATA_ROWS - 1) {
    my $r = $FIRST_DATA_ROW + $i;
    for my $j (0 .. 29) {
        $ws->write_string($r, $j, "T$j-" . (($i * 7 + $j) % 500));
    }
    for (my $j = 30; $j < 75; $j += 2) {
        $ws->write_number($r, $j, ($i * 31 + $j) % 100000);
    }
    for (my $j = 31; $j < 75; $j += 2) {
        $ws->write_number($r, $j, (($i * 17 + $j) % 1000000) / 100.0, $money);
    }
    $ws->write_number($r, $DATE_COL, $DATE_BASE + $i % 365, $date);
    for my $j (76 .. $last_col) {
        $ws->write_string($r, $j, 'PRODUCT NAME ' . ($i % 5000) . " $j");
    }
}

$wb->close() or die "cannot write $out: $!\n";
